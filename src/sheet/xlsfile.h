// Workbooks in ".xls" files (the 97-2003 format, BIFF8 inside a compound file
// that libgsf reads and writes) and sheets in ".csv" files (read only).
//
// Readers take bytes, so tests and fuzzers feed memory; a path is one thin
// adapter. A reader fills the workbook only on success; on failure the
// workbook is left as it was and `message` says what was wrong in words a
// reader of the book understands.
#pragma once

#include <string>
#include <string_view>

#include "sheet/workbook.h"

namespace sheet {

struct FileResult {
  bool ok = false;
  std::string message;     // on failure; on success a note when something was left out
};

// What the file holds beyond the model is kept for a save (workbook.h:
// BookKept, SheetKept; formula.h: kept formulas). A formula filled over
// many cells (shared or an array formula) is read once for all of them, so
// what formulas take stays in proportion to the file; a file whose formulas
// would still take more than kMaxFormulaBytes, as the engine bounds what
// its other readers take (pictures, memos), is not read, and the message
// says so.
inline constexpr size_t kMaxFormulaBytes = size_t(256) << 20;
FileResult ReadXls(std::string_view bytes, Workbook& wb);
// The record stream alone, without its compound file (what ReadXls reads
// out of the container); for fuzzing the records. A sheet of at least twice
// `partCells` cells is read in parts of at least `partCells` cells (64 at
// most) that threads take as they come free, cut where no record depends
// on the one before; tests make it small to put the cuts where they like,
// and the bound on what formulas take small to reach it.
inline constexpr size_t kCellsPerReadPart = 2048;
FileResult ReadWorkbookStream(std::string_view stream, Workbook& wb, size_t partCells = kCellsPerReadPart,
                              size_t maxFormulaBytes = kMaxFormulaBytes);
// Each line fills one row, each field of the line one cell (see CSVStringInfo.h);
// Windows-1252 text. Fields are taken as a reader's input (numbers, formulas, text).
FileResult ReadCsv(std::string_view bytes, Workbook& wb);

// The whole ".xls" file. What the workbook's own file held beyond the model
// (workbook.h: BookKept, SheetKept, kept formulas) goes back as it was. On
// success `message` lists what the format could not hold and was changed:
// text cut to 32,767 characters, formulas written as their values, records
// left out; empty when nothing was.
FileResult WriteXls(const Workbook& wb, std::string& bytes);
// The same into `path` through base::FileSaver, so a failed save leaves the
// earlier file as it was.
FileResult SaveXls(const Workbook& wb, const std::string& path);

// Records a file placed by cell on `sheet` (comments, drawings, conditional
// formats, validation, links ...) no longer fit once cells are inserted or
// deleted there: they are left out, and the next save says so.
void LeavePlacedRecords(Sheet& sheet);

// The compound file around a raw BIFF8 record stream, as the writer makes
// it; tests build damaged workbooks with it.
FileResult WrapWorkbookStream(std::string_view stream, std::string& bytes);

// By the lower-case extension: ".xls" or ".csv"; anything else fails.
FileResult LoadFile(const std::string& path, Workbook& wb);
FileResult LoadBytes(std::string_view bytes, const std::string& extension, Workbook& wb);

}  // namespace sheet
