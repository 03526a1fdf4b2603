// Tables: an item that takes a whole line and holds rows of cells, each cell
// a document of its own (so tables nest).
//
// Record (kind -60): header with an empty tail; data format 2 when saved in
// binary, else 0. Data lines:
//   0 NAME   1 .. n-3 extra properties ("hint", "unremovable", "filename")
//   n-2 "1" (body version, ignored)
//   n-1 BODY: a component stream, as a binary block (format 2) or one line
//       of hexadecimal text
// Body: "TPF0", component "TRVTableSW" (empty name) whose properties are the
// table's as "T.<name>" (absent ones keep their defaults), then:
//   "C"  cells list:  ROWS (integer); when > 0: COLS (integer), list start,
//        for each position still holding a cell (row by row):
//          COLSPAN ROWSPAN (integers), component "TD" with "C.<name>"
//          properties, "C.Data" (binary: 4-byte length + RVF of the cell)
//          and "C.BackgroundImg" (binary: 4-byte class-name length, name,
//          4-byte data length, data)
//        list end. An entry missing or one too many: "Wrong end of cells list".
//   "RowVAlign" (list of integers), "RowPageBreakBefore" (list of booleans):
//        one value per row.
// Merging a rectangle: spans are clamped to the table; 1 x 1 does nothing; a
// span of 0 or less beside one above 1 fails; it merges only when no other
// cell reaches into the rectangle, and then the positions it covers hold no
// cell.
// A table may have at most kMaxTableRows rows, kMaxTableCols columns and
// kMaxTableCells positions; a larger one fails the read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rvf/RVItem.h"
#include "rvf/RVSubData.h"

namespace rvf {

inline constexpr int kMaxTableRows = 1 << 16, kMaxTableCols = 1 << 16, kMaxTableCells = 1 << 18;

enum TRVCellVAlign : uint8_t { rvcTop, rvcMiddle, rvcBottom, rvcVDefault };

class TRVTableItemInfo;

// A cell's numbered items (sequences, notes, list markers) count with the
// document that holds its table, in document order: before the table come
// the numbers before it, then the cells row by row, then what follows.
class TRVTableCellData : public TRVSubData {
 public:
  TRVTableCellData(TRVTableItemInfo* table, TCustomRVData* parent);
  // A cell that goes while its table stays takes its numbers out.
  ~TRVTableCellData() override;
  TRVTableItemInfo* Table() const;
  bool NumbersWithEnclosing() const override { return true; }
  // The lists of the document holding the table; none while the table
  // stands in no document.
  TRVSeqList* SeqList(bool create) override;
  TRVMarkerList* MarkerList(bool create) override;
  // The document holding the table.
  TCustomRVData* EnclosingDocument() override;
  TColor Color = clNone, BorderColor = clNone, BorderLightColor = clNone;
  int32_t BestWidth = 0, BestHeight = 0;
  TRVBooleanRect VisibleBorders;
  uint8_t VAlign = rvcVDefault;
  uint8_t BackgroundStyle = 0;
  std::string BackgroundImageFileName, Hint;
  RVPicture BackgroundImage;
  int32_t RowSpan = 1, ColSpan = 1;
  // One empty text item of style 0 in paragraph 0: what a new cell holds.
  bool IsEmptyCell() const;
};

// The part of a table a save writes: rows [FirstRow, FirstRow + RowCount)
// and columns [FirstCol, FirstCol + ColCount) (a negative count: to the
// end). HeadingRows writes the table's first HeadingRowCount rows before the
// range (range rows among them are not written twice); SelectedOnly writes
// the range's cells that are not selected without their documents and
// background pictures. Spans are cut at the edges of what is written, and a
// merged cell that begins outside is written at the first position of the
// written block that it covers.
struct TRVTableStreamSaveInfo {
  int FirstRow = 0, FirstCol = 0, RowCount = -1, ColCount = -1;
  bool HeadingRows = false;
  bool SelectedOnly = false;
};

struct TRVTableRow {
  // Null where a merged cell covers the position.
  std::vector<std::unique_ptr<TRVTableCellData>> Cells;
  uint8_t VAlign = rvcTop;
  bool PageBreakBefore = false;
};

class TRVTableItemInfo : public TRVFullLineItemInfo {
 public:
  explicit TRVTableItemInfo(TCustomRVData* doc);
  ~TRVTableItemInfo() override;
  const RVItemClass& Class() const override;

  // Option bits by ordinal.
  uint32_t Options = 0x1F;
  uint32_t PrintOptions = 0x3;
  int32_t BestWidth = 0;
  TColor Color = clWindow;
  uint8_t BackgroundStyle = 0;
  int32_t HeadingRowCount = 0;
  std::string TextRowSeparator = "\r\n", TextColSeparator = "\r\n";
  int32_t BorderWidth = 0;
  TColor BorderColor = clWindowText, BorderLightColor = int32_t(0x80000014);  // clBtnHighlight
  uint8_t BorderStyle = 0;
  int32_t BorderVSpacing = 2, BorderHSpacing = 2;
  TRVBooleanRect VisibleBorders;
  int32_t CellBorderWidth = 0;
  TColor CellBorderColor = clWindowText, CellBorderLightColor = int32_t(0x80000014);
  int32_t CellHPadding = 1, CellVPadding = 1;
  uint8_t CellBorderStyle = 1;
  int32_t VRuleWidth = 0;
  TColor VRuleColor = clWindowText;
  int32_t HRuleWidth = 0;
  TColor HRuleColor = clWindowText;
  int32_t CellVSpacing = 2, CellHSpacing = 2;
  bool VOutermostRule = false, HOutermostRule = false;
  RVPicture BackgroundImage;
  std::string BackgroundImageFileName;

  // The document the table stands in (the last it was inserted into), none
  // before that; and that document's absolute root, which its cells ask
  // their questions of.
  TCustomRVData* Holder() const { return holder_; }
  TCustomRVData* OwnerDocument() const { return ownerDocument_; }

 private:
  // Declared before the rows: the cells ask for them while they go.
  TCustomRVData* holder_ = nullptr;
  TCustomRVData* ownerDocument_ = nullptr;

 public:
  std::vector<TRVTableRow> Rows;

  // The selected cells as the view reports them: a rectangle of positions
  // (none when SelRowCount or SelColCount is 0). A cell is selected when its
  // top-left position lies inside.
  int SelRow = 0, SelCol = 0, SelRowCount = 0, SelColCount = 0;
  void SelectCells(int row, int col, int rowCount, int colCount);
  bool HasSelection() const { return SelRowCount > 0 && SelColCount > 0; }
  bool IsCellSelected(int row, int col) const;

  int RowCount() const { return int(Rows.size()); }
  int ColCount() const { return Rows.empty() ? 0 : int(Rows[0].Cells.size()); }
  TRVTableCellData* Cell(int r, int c) const;
  // Rows x cols new cells.
  void Reset(int rows, int cols);

  bool QueryFlag(int n) const override;
  void FinishReading(int kind) override;
  void BindTo(TCustomRVData* doc) override;
  bool ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) override;
  int ExtraPropertyCount() const override;
  void WriteExtraProperties(base::Stream& s) const override;
  bool SetStrProperty(int id, const std::string& value) override;
  bool GetStrProperty(int id, std::string& value) const override;
  int SubDocumentCount() const override;
  TCustomRVData* SubDocument(int i) const override;
  std::vector<TCustomRVData*> SubDocuments() const override;

  void WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int part,
                       const std::string& name, const std::string& paraValue,
                       int itemIndex) const override;
  // The selected cells, heading rows first, as the record of a table.
  void WritePartialRecord(base::Stream& s, TCustomRVData* doc, const std::string& name,
                          const std::string& paraValue, int itemIndex) const override;
  // The record of a part of the table.
  void WritePartRecord(base::Stream& s, TCustomRVData* doc, const std::string& name,
                       const std::string& paraValue, const TRVTableStreamSaveInfo& part) const;
  // The body stream of the whole table, or of a part of it.
  std::string SaveBody(const TRVTableStreamSaveInfo& part = {}) const;
  // Reads a body stream; throws EReadError or ERichTextError on bad bytes.
  void LoadBody(std::string_view bytes);
};

extern const RVItemClass kTableItemClass;

}  // namespace rvf
