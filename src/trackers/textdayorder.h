// The round of the text of the day: which record each opening shows, kept
// in an order file beside the table so that it survives between runs.
//
// Order file: the table's path with the extension ".seq" (table order) or
// ".rnd" (random order); one record number a line, decimal, 1-based, lines
// ending in CR LF (CR or LF alone are read too); the first line is the next
// record to show. Each opening takes the first line off and keeps the rest;
// an opening that finds no line starts a new round (1..N again, or a new
// random permutation of 1..N).
//
// Rules:
//  1. A first line that is not a record number (text, a blank line, 0 or
//     less) shows record 1 and is taken off like any other; the rest of the
//     round stays.
//  2. Numbers past the table's end (the table shrank) are taken off and
//     skipped; when none is left the round starts again, once per opening. A
//     table without records gives record 0 once, without looping.
//  3. The file is never held in memory: a round is written and the rest of
//     it copied in pieces, through base::FileSaver (whole or not at all), so
//     memory stays the same whatever the record count, and `pump` runs
//     between pieces so that the windows stay live.
//  4. A random round is a permutation of 1..N worked out number by number: a
//     shuffle in memory up to kShuffledInMemory records, a keyed Feistel
//     permutation of the smallest power of four that holds N beyond that,
//     walked until it lands below N.
//  5. Tables of more than kMaxTextDayRecords records are refused by the window
//     before any order file is made: each opening copies the rest of the
//     round, some 9 MB at this limit.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace trackers {

enum class TextOrder { Sequential, Random };

constexpr int32_t kMaxTextDayRecords = 1000000;
constexpr int32_t kShuffledInMemory = 65536;

using Pump = std::function<void()>;

// "RANDOM" exactly means random; any other word (lower case too) table order.
TextOrder OrderFromWord(const std::string& word);
std::string OrderFilePath(const std::string& tablePath, TextOrder order);

// Calls `take` with the numbers of a new round, in order.
void SequenceRound(int32_t count, const std::function<void(int32_t)>& take);
void RandomRound(int32_t count, std::mt19937& rng, const std::function<void(int32_t)>& take);

// Writes a new round unless the order file exists; false when it could not
// be written (the old file, if any, untouched).
bool BuildRound(const std::string& tablePath, TextOrder order, int32_t count, std::mt19937& rng,
                const Pump& pump = {});

// The record to show now, taken off the round; 0 when there is none.
int32_t TakeNextRecord(const std::string& tablePath, TextOrder order, int32_t count, std::mt19937& rng,
                       const Pump& pump = {});

// The program's generator, seeded from the clock on first use.
std::mt19937& TextDayRandom();

}  // namespace trackers
