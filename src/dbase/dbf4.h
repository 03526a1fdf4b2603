// Work areas and table commands: the command layer over the table files.
//
// 35 slots, areas 1..33 selectable; every command works on the current
// area. Record numbers count from 1; record count + 1 is end of file.
// The commands are members of Engine (engine.h); this header names the
// rules callers rely on.
//
// Write order of one change (each step needs the one before):
//   1. the lock: append lock for Append, a record lock for Replace,
//      DeleteRec, RecallRec and Poke (none in an exclusive area);
//   2. the record bytes (one positioned write);
//   3. later, at FlushDbf or close: the header's count and date, then the
//      end mark 0x1A behind the last record (only after appends). A shared
//      area writes them at close while holding the append lock, with the
//      record count re-read from the file size, so a closing area never
//      writes its end mark over a record another process has just
//      appended, nor a count below the records in the file. When the
//      append lock does not come, it writes neither: the appending area
//      writes its own at close.
// After step 2, with an index open, the record's keys go into every tag or
// into none: a key that cannot be inserted takes back those already in.
// A numeric value too wide for its field is written as asterisks in step 2;
// once the record and its keys are in, APPEND and REPLACE report it (201).
//
// Record counts stop at dbf::kMaxRecords, so "the record after the last"
// is always a record number.
//
// A shared area re-reads its record count from the file size before
// RecCount, dEOF, Append, RecallRec, GoBottom, GO past the end and forward
// SKIP, so it sees the other processes' appends.
#pragma once

#include "dbase/engine.h"
