// The round of the text of the day: which record each opening shows, kept
// in an order file beside the table so that it survives between runs.
//
// Order file: the table's path with the extension ".seq" (table order) or
// ".rnd" (random order); one record number a line, decimal, 1-based; the
// first line is the next record to show. Each opening takes the first line
// and writes the rest back; an opening that finds no line starts a new round
// (1..N again, or a new random permutation of 1..N).
//
// Files are written whole or not at all (a temporary file renamed over the
// old one). A file that cannot be read or holds a line that is no record
// number is damaged: it is replaced by a new round. Numbers past the
// table's end (the table shrank) are skipped. A table without records gives
// record 0 once, without looping.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace trackers {

enum class TextOrder { Sequential, Random };

// "RANDOM" exactly means random; any other word (lower case too) table order.
TextOrder OrderFromWord(const std::string& word);
std::string OrderFilePath(const std::string& tablePath, TextOrder order);

std::vector<int32_t> SequenceRound(int32_t count);
std::vector<int32_t> RandomRound(int32_t count, std::mt19937& rng);

// Writes the numbers whole; false (and the old file untouched) on failure.
bool WriteOrderFile(const std::string& path, const std::vector<int32_t>& numbers);
// The numbers; nothing when the file is missing, unreadable or damaged.
std::optional<std::vector<int32_t>> ReadOrderFile(const std::string& path);

// Writes a new round unless the order file exists.
void BuildRound(const std::string& tablePath, TextOrder order, int32_t count, std::mt19937& rng);

// The record to show now, taken off the round; 0 when there is none.
int32_t TakeNextRecord(const std::string& tablePath, TextOrder order, int32_t count, std::mt19937& rng);

// The program's generator, seeded from the clock on first use.
std::mt19937& TextDayRandom();

}  // namespace trackers
