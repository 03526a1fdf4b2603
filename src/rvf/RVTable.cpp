// Table records and their component-stream bodies.
#include "rvf/RVTable.h"

#include <algorithm>

#include "rvf/RVError.h"
#include "rvf/RVFComponentStream.h"
#include "rvf/RVFLineReader.h"

namespace rvf {

const RVItemClass kTableItemClass{
    "TRVTableItemInfo", &kFullLineItemClass,
    [](TCustomRVData* doc) -> std::unique_ptr<TCustomRVItemInfo> {
      return std::make_unique<TRVTableItemInfo>(doc);
    }};

const RVItemClass& TRVTableItemInfo::Class() const { return kTableItemClass; }

namespace {
constexpr const char* kWrongEnd = "Wrong end of cells list";
constexpr const char* kBadMerge = "Parameters for cell merging are not correct";

// The order of names is part of the data: PutSet takes name k for bit k, so moving or inserting an
// entry changes what stored bits mean. The 0x1F tested in SaveBody is the first five names,
// rvtoEditing to rvtoColSelect.
const std::vector<std::string_view> kTableOptions = {
    "rvtoEditing", "rvtoRowSizing", "rvtoColSizing", "rvtoRowSelect", "rvtoColSelect",
    "rvtoNoCellSelect", "rvtoRTFSaveCellPixelBestWidth", "rvtoRTFAllowAutofit",
    "rvtoHideGridLines", "rvtoOverlappingCorners", "rvtoCellBelowBorders",
    "rvtoIgnoreContentWidth", "rvtoIgnoreContentHeight"};
const std::vector<std::string_view> kPrintOptions = {"rvtoHalftoneBorders", "rvtoRowsSplit",
                                                     "rvtoWhiteBackground"};
const std::vector<std::string_view> kBorderStyles = {"rvtbRaised", "rvtbLowered", "rvtbColor",
                                                     "rvtbRaisedColor", "rvtbLoweredColor"};
const std::vector<std::string_view> kBackStyles = {"rvbsColor", "rvbsStretched", "rvbsTiled",
                                                   "rvbsCentered"};
// The position of a name is the value written for it by PutEnum, so this order has to match the
// numbering of the VAlign constants.
const std::vector<std::string_view> kVAligns = {"rvcTop", "rvcMiddle", "rvcBottom", "rvcVDefault"};

[[noreturn]] void Bad(const std::string& what) { throw EReadError("Invalid property value: " + what); }

// The range is checked on the 64-bit value before narrowing, so a number too large for the field
// fails the read instead of wrapping.
int32_t AsInt(const CSProperty& p) {
  int64_t v;
  if (!CSAsInt(p.Value, v) || v < INT32_MIN || v > INT32_MAX) Bad(p.Name);
  return int32_t(v);
}
TColor AsColor(const CSProperty& p) {
  int32_t v;
  if (!CSAsColor(p.Value, v)) Bad(p.Name);
  return v;
}
bool AsBool(const CSProperty& p) {
  bool v;
  if (!CSAsBool(p.Value, v)) Bad(p.Name);
  return v;
}
uint8_t AsEnum(const CSProperty& p, const std::vector<std::string_view>& names) {
  int v;
  if (!CSAsEnum(p.Value, names, v)) Bad(p.Name);
  return uint8_t(v);
}
uint32_t AsSet(const CSProperty& p, const std::vector<std::string_view>& names) {
  uint64_t v;
  if (!CSAsSet(p.Value, names, v)) Bad(p.Name);
  return uint32_t(v);
}
std::string AsString(const CSProperty& p) {
  if (!p.Value.IsString()) Bad(p.Name);
  return p.Value.AsAnsi();
}
// Returns false for an unknown side, which lets the caller raise the error with the full property
// name.
bool BorderSide(TRVBooleanRect& r, std::string_view side, bool v) {
  if (side == "Left") r.Left = v;
  else if (side == "Top") r.Top = v;
  else if (side == "Right") r.Right = v;
  else if (side == "Bottom") r.Bottom = v;
  else return false;
  return true;
}

// "BackgroundImg": class-name length, name, data length, data. Empty: none.
void ReadBackground(const CSProperty& p, RVPicture& picture) {
  if (p.Value.Type != VaType::Binary) Bad(p.Name);
  const std::string& b = p.Value.Str;
  if (b.empty()) return;
  // Reads a 4-byte little-endian length and refuses one that would run past the end; bytes 2C 01
  // 00 00 give 300.
  auto le = [&](size_t at) {
    if (at + 4 > b.size()) Bad(p.Name);
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
  };
  uint32_t n = le(0);
  // The subtraction cannot wrap, because le(0) has already proved that 4 bytes exist. In the same
  // way le(4 + n) proves 8 + n bytes before the data length is checked below.
  if (n > b.size() - 4) Bad(p.Name);
  std::string cls = b.substr(4, n);
  if (!IsRegisteredPictureClass(cls)) Bad(p.Name);
  uint32_t d = le(4 + n);
  if (d > b.size() - 8 - n) Bad(p.Name);
  picture = RVPicture{cls, b.substr(8 + n, d), 0, 0};
}

// Sets one property of a TD component on the cell. A name without the "C." prefix, or one not in
// this list, fails the whole read. The 15 compared below is the length of "VisibleBorders.", and
// what follows it names the side.
void ApplyCellProperty(TRVTableCellData& cell, const CSProperty& p) {
  std::string_view n = p.Name;
  if (n.substr(0, 2) != "C.") Bad(p.Name);
  n.remove_prefix(2);
  if (n == "Color") cell.Color = AsColor(p);
  else if (n == "BorderColor") cell.BorderColor = AsColor(p);
  else if (n == "BorderLightColor") cell.BorderLightColor = AsColor(p);
  else if (n == "BestWidth") cell.BestWidth = AsInt(p);
  else if (n == "BestHeight") cell.BestHeight = AsInt(p);
  else if (n.substr(0, 15) == "VisibleBorders.") {
    if (!BorderSide(cell.VisibleBorders, n.substr(15), AsBool(p))) Bad(p.Name);
  } else if (n == "VAlign") cell.VAlign = AsEnum(p, kVAligns);
  else if (n == "BackgroundStyle") cell.BackgroundStyle = AsEnum(p, kBackStyles);
  else if (n == "BackgroundImageFileName") cell.BackgroundImageFileName = AsString(p);
  else if (n == "Hint") cell.Hint = AsString(p);
  else if (n == "BackgroundImg") ReadBackground(p, cell.BackgroundImage);
  else if (n == "Data") {
    if (p.Value.Type != VaType::Binary) Bad(p.Name);
    base::MemoryStream m(p.Value.Str);
    // Removes the empty text item the constructor added, which would otherwise stay beside the
    // items read from the stream.
    cell.Clear();
    if (!cell.ReadSizedRVF(m)) throw ERichTextError(kErrInvalidFormat);
  } else {
    Bad(p.Name);
  }
}
}  // namespace

// ------------------------------------------------------------ cells

TRVTableCellData::TRVTableCellData(TRVTableItemInfo* table, TCustomRVData* parent)
    : TRVSubData(table, parent) {
  // A new cell holds one empty text item in style 0 and paragraph style 0. IsEmptyCell recognises
  // exactly this state, and PutCell leaves out the content of such a cell because the reader's new
  // cell already has it.
  AppendText("", 0, TagsArePChars() ? RVTag::NoString() : RVTag::Integer(0), 0);
}

TRVTableCellData::~TRVTableCellData() {
  // Whatever holds the table while it is cleared drops the numbers itself.
  TCustomRVData* holder = Table() ? Table()->Holder() : nullptr;
  if (!holder || (holder->StateFlags() & rvstClearing)) return;
  // Runs while the items still exist: the base class frees them after this body, and by then the
  // holder's lists must no longer refer to them.
  for (auto& e : Items) UnlistItem(e.Item.get(), false);
}

TRVTableItemInfo* TRVTableCellData::Table() const { return static_cast<TRVTableItemInfo*>(Item()); }

// A cell passes the request on to the document holding the table, so numbering runs on through
// cells and surrounding text. The result is null while the table has no holder, even when create
// is true.
TRVSeqList* TRVTableCellData::SeqList(bool create) {
  TCustomRVData* holder = EnclosingDocument();
  return holder ? holder->SeqList(create) : nullptr;
}

TRVMarkerList* TRVTableCellData::MarkerList(bool create) {
  TCustomRVData* holder = EnclosingDocument();
  return holder ? holder->MarkerList(create) : nullptr;
}

// The table knows its direct holder, so the search through the root's items that the base class
// makes is not needed.
TCustomRVData* TRVTableCellData::EnclosingDocument() { return Table() ? Table()->Holder() : nullptr; }

// An empty text in another text or paragraph style does not count as empty, since leaving it out
// on saving would lose that style.
bool TRVTableCellData::IsEmptyCell() const {
  if (CountItems() != 1) return false;
  const TCustomRVItemInfo* it = Items[0].Item.get();
  return it->StyleNo == 0 && it->ParaNo == 0 && Items[0].Text.empty();
}

// ------------------------------------------------------------ table

TRVTableItemInfo::TRVTableItemInfo(TCustomRVData* doc)
    : TRVFullLineItemInfo(doc), ownerDocument_(doc ? doc->AbsoluteRootDocument() : nullptr) {
  StyleNo = -60;
  // Comes after ownerDocument_ is set, because each new cell receives it as its parent document.
  Reset(1, 1);
}

TRVTableItemInfo::~TRVTableItemInfo() = default;

// Null means either a position outside the table or one without a cell of its own, such as those a
// merged cell covers. Callers have to test for it even when both indexes are in range.
TRVTableCellData* TRVTableItemInfo::Cell(int r, int c) const {
  if (r < 0 || r >= RowCount() || c < 0 || c >= int(Rows[size_t(r)].Cells.size())) return nullptr;
  return Rows[size_t(r)].Cells[size_t(c)].get();
}

// Gives every position a cell, unlike LoadBody, which leaves covered positions null. Clearing
// first discards the old cells, which resize alone would keep.
void TRVTableItemInfo::Reset(int rows, int cols) {
  Rows.clear();
  Rows.resize(size_t(rows));
  for (auto& row : Rows) {
    row.Cells.resize(size_t(cols));
    for (auto& cell : row.Cells) cell = std::make_unique<TRVTableCellData>(this, ownerDocument_);
  }
}

bool TRVTableItemInfo::QueryFlag(int n) const {
  switch (n) {
    case 0: case 3: case 4: case 5: case 9: case 11: return true;
    default: return TRVFullLineItemInfo::QueryFlag(n);
  }
}

void TRVTableItemInfo::FinishReading(int kind) {
  for (auto& row : Rows)
    for (auto& cell : row.Cells)
      if (cell)
        for (auto& e : cell->Items) e.Item->FinishReading(kind);
}

// Records two documents: the direct holder, and its absolute root, which becomes the parent of
// each cell. The items of a cell are bound to the cell itself, so the call recurses and a nested
// table gets that cell as its holder.
void TRVTableItemInfo::BindTo(TCustomRVData* doc) {
  holder_ = doc;
  ownerDocument_ = doc->AbsoluteRootDocument();
  for (auto& row : Rows)
    for (auto& cell : row.Cells)
      if (cell) {
        cell->SetParentDocument(ownerDocument_);
        for (auto& e : cell->Items) e.Item->BindTo(cell.get());
      }
}

int TRVTableItemInfo::SubDocumentCount() const {
  int n = 0;
  for (const auto& row : Rows)
    for (const auto& cell : row.Cells) n += cell != nullptr;
  return n;
}

// The index counts existing cells only, row by row, in the order of SubDocuments. The decrement
// runs just for a non-null cell: in a 2 by 2 table with its top row merged, index 1 is the cell at
// row 1, column 0. An index out of range gives null.
TCustomRVData* TRVTableItemInfo::SubDocument(int i) const {
  for (const auto& row : Rows)
    for (const auto& cell : row.Cells)
      if (cell && i-- == 0) return cell.get();
  return nullptr;
}

std::vector<TCustomRVData*> TRVTableItemInfo::SubDocuments() const {
  std::vector<TCustomRVData*> out;
  for (const auto& row : Rows)
    for (const auto& cell : row.Cells)
      if (cell) out.push_back(cell.get());
  return out;
}

// Must equal the number of lines WriteExtraProperties writes, because the record header announces
// its line count from this value.
int TRVTableItemInfo::ExtraPropertyCount() const {
  return TRVFullLineItemInfo::ExtraPropertyCount() + !BackgroundImageFileName.empty();
}

void TRVTableItemInfo::WriteExtraProperties(base::Stream& s) const {
  TRVFullLineItemInfo::WriteExtraProperties(s);
  if (!BackgroundImageFileName.empty()) WriteRVFOneLine(s, "filename=" + BackgroundImageFileName);
}

bool TRVTableItemInfo::SetStrProperty(int id, const std::string& v) {
  if (id == 3) {
    BackgroundImageFileName = v;
    return true;
  }
  return TRVFullLineItemInfo::SetStrProperty(id, v);
}

bool TRVTableItemInfo::GetStrProperty(int id, std::string& v) const {
  if (id == 3) {
    v = BackgroundImageFileName;
    return true;
  }
  return TRVFullLineItemInfo::GetStrProperty(id, v);
}

bool TRVTableItemInfo::ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) {
  const int i = st.DataRead, n = st.DataCount;
  if (i == 0 && n > 1) {
    st.ItemName = UnescapeLineBreaks(line);
    ownerDocument_ = doc->AbsoluteRootDocument();
  } else if (i == n - 1) {
    std::string bytes;
    if (st.DataFormat == 2)
      bytes.assign(line);
    else if (!HexToBytes(line, bytes))
      return false;
    // Set before LoadBody, since the cells created there take it as their parent document.
    ownerDocument_ = doc->AbsoluteRootDocument();
    LoadBody(bytes);  // errors fail the read through the reader's handler
    st.State = kReaderSkipping;
  } else if (i == n - 2) {
    // The switch has to happen on the line before the body, so that the reader fetches the next
    // piece as raw bytes and does not split it at line breaks.
    if (st.DataFormat == 2) st.LineMode = kLineBeforeBinary;
  } else {
    ParseExtraProperty(line);
  }
  return true;
}

// Reads a signature, a class name and an instance name, then named properties up to a zero byte,
// and one more zero byte that ends the component. Properties take effect as they are read, so an
// exception leaves the table partly changed. Anything missing keeps the value it had before the
// call.
void TRVTableItemInfo::LoadBody(std::string_view bytes) {
  CSReader r(bytes);
  std::string cls, name;
  if (!r.ReadSignature() || !r.ReadShortString(cls) || !r.ReadShortString(name) || cls != "TRVTableSW")
    throw EReadError("Invalid stream format");
  bool cellsRead = false;
  for (;;) {
    if (r.AtEnd()) throw EReadError("Invalid stream format");
    // A property name starts with its length, so a zero here cannot begin a real name and marks
    // the end of the list.
    if (r.PeekByte() == 0) {
      uint8_t b;
      r.ReadByte(b);
      break;
    }
    std::string prop;
    if (!r.ReadShortString(prop)) throw EReadError("Invalid stream format");
    if (prop == "C") {
      CSValue v;
      auto readInt = [&]() -> int64_t {
        if (!r.ReadValue(v) || !v.IsInteger()) throw EReadError("Invalid property value: C");
        return v.Int;
      };
      int64_t rows = readInt();
      // With no rows, neither a column count nor a cell list follows. SaveBody writes just the 0
      // in that case, so reading on would take the next property for a column count.
      if (rows <= 0) {
        Rows.clear();
        cellsRead = true;
        continue;
      }
      int64_t cols = readInt();
      // Tested before anything is allocated. Both factors have passed their own limits by the time
      // they are multiplied, so the product stays small in 64 bits.
      if (rows > kMaxTableRows || cols < 0 || cols > kMaxTableCols || rows * cols > kMaxTableCells)
        throw EReadError("Table too large");
      uint8_t b;
      if (!r.ReadByte(b) || b != 1) throw EReadError("Invalid property value: C");
      const int nr = int(rows), nc = int(cols);
      Rows.clear();
      Rows.resize(size_t(nr));
      for (auto& row : Rows) row.Cells.resize(size_t(nc));
      // Positions that merged cells cover. A merge starts at the first
      // free position of its rectangle's top row and reaches only down and
      // to the right; a rectangle that an earlier merge reaches into
      // therefore meets it in its own top row, at a position that rows
      // above covered (what this row's merges cover lies left of the next
      // free position). So one pass per row finds, for each column, the
      // next column that rows above covered, and each merge is checked
      // against that alone.
      std::vector<bool> covered(size_t(nr) * size_t(nc));
      // The extra last entry stands for the table's right edge. In a row of 5 columns with only
      // column 3 covered, the entries become 3, 3, 3, 3, 5, 5.
      std::vector<int> nextCovered(size_t(nc) + 1);
      for (int rr = 0; rr < nr; ++rr) {
        nextCovered[size_t(nc)] = nc;
        for (int cc = nc; cc-- > 0;)
          nextCovered[size_t(cc)] = covered[size_t(rr) * size_t(nc) + size_t(cc)] ? cc : nextCovered[size_t(cc) + 1];
        for (int cc = 0; cc < nc; ++cc) {
          // A covered position has no entry in the stream; reading one here would shift all the
          // cells that follow.
          if (covered[size_t(rr) * size_t(nc) + size_t(cc)]) continue;
          if (r.PeekByte() == 0) throw EReadError(kWrongEnd);
          // The column span comes first, then the row span, as SaveBody writes them. The two
          // initialisers run from left to right, so the order is certain.
          int64_t colSpan = readInt(), rowSpan = readInt();
          auto cell = std::make_unique<TRVTableCellData>(this, ownerDocument_);
          TRVTableCellData* raw = cell.get();
          // The row owns the cell from here on, so it is freed with the table if a later read
          // throws. Moving the owner does not move the cell, and raw stays valid.
          Rows[size_t(rr)].Cells[size_t(cc)] = std::move(cell);
          // Merge: clamp to the table, then only when no other merged cell
          // reaches into the rectangle.
          int rs = int(std::clamp<int64_t>(rowSpan, INT32_MIN, nr - rr));
          // On row 3 of a 4-row table a row span of 5 becomes 1. Zero and negative spans pass
          // through the clamp and are refused below only when the other span is above 1; otherwise
          // the cell is read as unmerged.
          int cs = int(std::clamp<int64_t>(colSpan, INT32_MIN, nc - cc));
          if (rs > 1 || cs > 1) {
            if (rs <= 0 || cs <= 0) throw ERichTextError(kBadMerge);
            // A cell at column 1 spanning 2 columns needs columns 1 and 2 free, so the next
            // covered column must be 3 or more. When the merge does not fit, the cell keeps its
            // own spans unset and the remaining positions each expect a cell of their own in the
            // stream.
            if (nextCovered[size_t(cc)] >= cc + cs) {
              raw->RowSpan = rs;
              raw->ColSpan = cs;
              // Marks the rectangle except its top-left position, which holds the cell. The marks
              // in lower rows are what nextCovered picks up when the loop gets there.
              for (int y = rr; y < rr + rs; ++y)
                for (int x = cc; x < cc + cs; ++x)
                  if (y != rr || x != cc) covered[size_t(y) * size_t(nc) + size_t(x)] = true;
            }
          }
          CSComponent td;
          if (!r.ReadComponent(td) || td.ClassName != "TD") throw EReadError("Invalid stream format");
          for (const auto& p : td.Props) ApplyCellProperty(*raw, p);
        }
      }
      if (!r.ReadByte(b) || b != 0) throw EReadError(kWrongEnd);
      cellsRead = true;
      continue;
    }
    CSValue value;
    if (!r.ReadValue(value)) throw EReadError("Invalid stream format");
    CSProperty p{prop, std::move(value)};
    if (prop == "RowVAlign" || prop == "RowPageBreakBefore") {
      // The list needs one value per existing row, so these properties have to follow "C"; placed
      // earlier, they would be compared with the rows the table had before.
      if (p.Value.Type != VaType::List || p.Value.List.size() != Rows.size())
        throw EReadError("Invalid property value: " + prop);
      for (size_t k = 0; k < Rows.size(); ++k) {
        CSProperty one{prop, p.Value.List[k]};
        if (prop == "RowVAlign")
          Rows[k].VAlign = uint8_t(AsInt(one));
        else
          Rows[k].PageBreakBefore = AsBool(one);
      }
      continue;
    }
    std::string_view n = prop;
    if (n.substr(0, 2) != "T.") Bad(prop);
    n.remove_prefix(2);
    // CellPadding sets both paddings at once. The three event names are accepted and their values
    // dropped, while an unknown name fails the read.
    if (n == "Options") Options = AsSet(p, kTableOptions);
    else if (n == "PrintOptions") PrintOptions = AsSet(p, kPrintOptions);
    else if (n == "BestWidth") BestWidth = AsInt(p);
    else if (n == "Color") Color = AsColor(p);
    else if (n == "BackgroundStyle") BackgroundStyle = AsEnum(p, kBackStyles);
    else if (n == "HeadingRowCount") HeadingRowCount = AsInt(p);
    else if (n == "TextRowSeparator") TextRowSeparator = AsString(p);
    else if (n == "TextColSeparator") TextColSeparator = AsString(p);
    else if (n == "BorderWidth") BorderWidth = AsInt(p);
    else if (n == "BorderColor") BorderColor = AsColor(p);
    else if (n == "BorderLightColor") BorderLightColor = AsColor(p);
    else if (n == "BorderStyle") BorderStyle = AsEnum(p, kBorderStyles);
    else if (n == "BorderVSpacing") BorderVSpacing = AsInt(p);
    else if (n == "BorderHSpacing") BorderHSpacing = AsInt(p);
    else if (n.substr(0, 15) == "VisibleBorders.") {
      if (!BorderSide(VisibleBorders, n.substr(15), AsBool(p))) Bad(prop);
    } else if (n == "CellBorderWidth") CellBorderWidth = AsInt(p);
    else if (n == "CellBorderColor") CellBorderColor = AsColor(p);
    else if (n == "CellBorderLightColor") CellBorderLightColor = AsColor(p);
    else if (n == "CellHPadding") CellHPadding = AsInt(p);
    else if (n == "CellVPadding") CellVPadding = AsInt(p);
    else if (n == "CellPadding") CellHPadding = CellVPadding = AsInt(p);
    else if (n == "CellBorderStyle") CellBorderStyle = AsEnum(p, kBorderStyles);
    else if (n == "VRuleWidth") VRuleWidth = AsInt(p);
    else if (n == "VRuleColor") VRuleColor = AsColor(p);
    else if (n == "HRuleWidth") HRuleWidth = AsInt(p);
    else if (n == "HRuleColor") HRuleColor = AsColor(p);
    else if (n == "CellVSpacing") CellVSpacing = AsInt(p);
    else if (n == "CellHSpacing") CellHSpacing = AsInt(p);
    else if (n == "VOutermostRule") VOutermostRule = AsBool(p);
    else if (n == "HOutermostRule") HOutermostRule = AsBool(p);
    else if (n == "BackgroundImg") ReadBackground(p, BackgroundImage);
    else if (n == "OnCellEditing" || n == "OnCellEndEdit" || n == "OnDrawBorder") {}
    else Bad(prop);
  }
  (void)cellsRead;
  // The first zero ended the property list; this second one closes the component.
  uint8_t b;
  if (!r.ReadByte(b) || b != 0) throw EReadError("Invalid stream format");
}

}  // namespace rvf

namespace rvf {

namespace {
void PutColor(CSWriter& w, const char* name, TColor c) {
  w.WritePropName(name);
  std::string ident;
  if (ColorToIdent(c, ident))
    w.WriteIdent(ident);
  else
    w.WriteInteger(c);
}
void PutInt(CSWriter& w, const char* name, int64_t v) {
  w.WritePropName(name);
  w.WriteInteger(v);
}
// A value beyond the list is written as its first name, which avoids reading past the end: 7 with
// kBackStyles gives "rvbsColor".
void PutEnum(CSWriter& w, const char* name, uint8_t v, const std::vector<std::string_view>& names) {
  w.WritePropName(name);
  w.WriteIdent(v < names.size() ? names[v] : names[0]);
}
// Bits without a name are dropped. For kPrintOptions, 0x3 gives rvtoHalftoneBorders and
// rvtoRowsSplit.
void PutSet(CSWriter& w, const char* name, uint32_t bits, const std::vector<std::string_view>& names) {
  std::vector<std::string> on;
  for (size_t k = 0; k < names.size(); ++k)
    if (bits & (1u << k)) on.emplace_back(names[k]);
  w.WritePropName(name);
  w.WriteSet(on);
}
void PutBorders(CSWriter& w, const std::string& prefix, const TRVBooleanRect& r) {
  // Nothing is written for the default rectangle; if one side differs, all four are written.
  if (r == TRVBooleanRect()) return;
  const std::pair<const char*, bool> sides[] = {{"Left", r.Left}, {"Top", r.Top}, {"Right", r.Right}, {"Bottom", r.Bottom}};
  for (auto [side, v] : sides) {
    w.WritePropName(prefix + "VisibleBorders." + side);
    w.WriteBoolean(v);
  }
}
void PutBackground(CSWriter& w, const char* name, const RVPicture& p) {
  if (p.Empty()) return;
  std::string b;
  for (const std::string* part : {&p.ClassName, &p.Data}) {
    uint32_t n = uint32_t(part->size());
    // Lowest byte first, as ReadBackground expects: a size of 300 becomes 2C 01 00 00.
    for (int k = 0; k < 4; ++k) b += char((n >> (8 * k)) & 0xFF);
    b += *part;
  }
  w.WritePropName(name);
  w.WriteBinary(b);
}
}  // namespace

void TRVTableItemInfo::SelectCells(int row, int col, int rowCount, int colCount) {
  SelRow = row, SelCol = col, SelRowCount = std::max(rowCount, 0), SelColCount = std::max(colCount, 0);
}

// The end is exclusive: SelRow 1 with SelRowCount 2 selects rows 1 and 2.
bool TRVTableItemInfo::IsCellSelected(int row, int col) const {
  return HasSelection() && row >= SelRow && row < SelRow + SelRowCount && col >= SelCol &&
         col < SelCol + SelColCount;
}

namespace {

// Writes a cell as a TD component with only those properties that differ from the values tested
// here. Without content the cell keeps its formatting but loses its text and background picture,
// which is how a partial save treats a merged cell whose top-left position lies outside the
// selection.
void PutCell(CSWriter& w, const TRVTableCellData& cell, bool withContent) {
  w.WriteShortString("TD");
  w.WriteShortString("");
  if (cell.Color != clNone) PutColor(w, "C.Color", cell.Color);
  if (cell.BorderColor != clNone) PutColor(w, "C.BorderColor", cell.BorderColor);
  if (cell.BorderLightColor != clNone) PutColor(w, "C.BorderLightColor", cell.BorderLightColor);
  if (cell.BestWidth) PutInt(w, "C.BestWidth", cell.BestWidth);
  if (cell.BestHeight) PutInt(w, "C.BestHeight", cell.BestHeight);
  PutBorders(w, "C.", cell.VisibleBorders);
  if (cell.VAlign != rvcVDefault) PutEnum(w, "C.VAlign", cell.VAlign, kVAligns);
  if (cell.BackgroundStyle) PutEnum(w, "C.BackgroundStyle", cell.BackgroundStyle, kBackStyles);
  if (!cell.BackgroundImageFileName.empty()) {
    w.WritePropName("C.BackgroundImageFileName");
    w.WriteString(cell.BackgroundImageFileName);
  }
  if (!cell.Hint.empty()) {
    w.WritePropName("C.Hint");
    w.WriteString(cell.Hint);
  }
  if (withContent && !cell.IsEmptyCell()) {
    base::MemoryStream m;
    const_cast<TRVTableCellData&>(cell).WriteSizedRVF(m);
    w.WritePropName("C.Data");
    w.WriteBinary(m.Bytes());
  }
  if (withContent) PutBackground(w, "C.BackgroundImg", cell.BackgroundImage);
  // One zero ends the property list and the next ends the component.
  w.WriteByte(0);
  w.WriteByte(0);
}

}  // namespace

// Writes what LoadBody reads. A property equal to the constant it is tested against is left out,
// and LoadBody does not touch missing properties, so these constants must stay equal to the values
// a new table starts with.
std::string TRVTableItemInfo::SaveBody(const TRVTableStreamSaveInfo& part) const {
  CSWriter w;
  w.WriteSignature();
  w.WriteShortString("TRVTableSW");
  w.WriteShortString("");
  if (Options != 0x1F) PutSet(w, "T.Options", Options, kTableOptions);
  if (PrintOptions != 0x3) PutSet(w, "T.PrintOptions", PrintOptions, kPrintOptions);
  if (BestWidth) PutInt(w, "T.BestWidth", BestWidth);
  if (Color != clWindow) PutColor(w, "T.Color", Color);
  if (BackgroundStyle) PutEnum(w, "T.BackgroundStyle", BackgroundStyle, kBackStyles);
  if (HeadingRowCount) PutInt(w, "T.HeadingRowCount", HeadingRowCount);
  w.WritePropName("T.TextRowSeparator");
  w.WriteString(TextRowSeparator);
  w.WritePropName("T.TextColSeparator");
  w.WriteString(TextColSeparator);
  if (BorderWidth) PutInt(w, "T.BorderWidth", BorderWidth);
  if (BorderColor != clWindowText) PutColor(w, "T.BorderColor", BorderColor);
  if (BorderLightColor != int32_t(0x80000014)) PutColor(w, "T.BorderLightColor", BorderLightColor);
  if (BorderStyle) PutEnum(w, "T.BorderStyle", BorderStyle, kBorderStyles);
  if (BorderVSpacing != 2) PutInt(w, "T.BorderVSpacing", BorderVSpacing);
  if (BorderHSpacing != 2) PutInt(w, "T.BorderHSpacing", BorderHSpacing);
  PutBorders(w, "T.", VisibleBorders);
  if (CellBorderWidth) PutInt(w, "T.CellBorderWidth", CellBorderWidth);
  if (CellBorderColor != clWindowText) PutColor(w, "T.CellBorderColor", CellBorderColor);
  if (CellBorderLightColor != int32_t(0x80000014)) PutColor(w, "T.CellBorderLightColor", CellBorderLightColor);
  // Equal paddings share one CellPadding property, which sets both on reading. Different ones are
  // written separately, each only if it is not 1: 3 horizontal and 1 vertical gives just
  // CellHPadding.
  if (CellHPadding != CellVPadding) {
    if (CellHPadding != 1) PutInt(w, "T.CellHPadding", CellHPadding);
    if (CellVPadding != 1) PutInt(w, "T.CellVPadding", CellVPadding);
  } else if (CellHPadding != 1) {
    PutInt(w, "T.CellPadding", CellHPadding);
  }
  if (CellBorderStyle != 1) PutEnum(w, "T.CellBorderStyle", CellBorderStyle, kBorderStyles);
  if (VRuleWidth) PutInt(w, "T.VRuleWidth", VRuleWidth);
  if (VRuleColor != clWindowText) PutColor(w, "T.VRuleColor", VRuleColor);
  if (HRuleWidth) PutInt(w, "T.HRuleWidth", HRuleWidth);
  if (HRuleColor != clWindowText) PutColor(w, "T.HRuleColor", HRuleColor);
  if (CellVSpacing != 2) PutInt(w, "T.CellVSpacing", CellVSpacing);
  if (CellHSpacing != 2) PutInt(w, "T.CellHSpacing", CellHSpacing);
  if (VOutermostRule) { w.WritePropName("T.VOutermostRule"); w.WriteBoolean(true); }
  if (HOutermostRule) { w.WritePropName("T.HOutermostRule"); w.WriteBoolean(true); }
  PutBackground(w, "T.BackgroundImg", BackgroundImage);

  // What is written: the heading rows as one block, then the range's rows
  // (those not written already) as another; the range's columns.
  const int rows = RowCount(), cols = ColCount();
  // A negative count means up to the end, and a range that is too long is cut: in 5 rows, FirstRow
  // 3 with RowCount 4 gives rows 3 and 4.
  const int r0 = std::clamp(part.FirstRow, 0, rows);
  const int r1 = part.RowCount < 0 ? rows : std::clamp(r0 + part.RowCount, r0, rows);
  const int c0 = std::clamp(part.FirstCol, 0, cols);
  const int c1 = part.ColCount < 0 ? cols : std::clamp(c0 + part.ColCount, c0, cols);
  struct Block { int from, to; bool wholeCells; };
  std::vector<Block> blocks;
  int rangeFrom = r0;
  if (part.HeadingRows) {
    const int heading = std::clamp(HeadingRowCount, 0, rows);
    if (heading > 0) blocks.push_back({0, heading, true});
    // Heading rows inside the range are not repeated. With 2 heading rows and a range of rows 1 to
    // 3, the blocks are rows 0 to 1 and rows 2 to 3, so 4 rows are written.
    rangeFrom = std::max(r0, heading);
  }
  if (rangeFrom < r1) blocks.push_back({rangeFrom, r1, !part.SelectedOnly});
  int written = 0;
  for (const Block& b : blocks) written += b.to - b.from;

  // The top-left position of the cell covering each position, found once:
  // searching per position would cost the table's size for every position
  // a large merged cell covers.
  std::vector<int> cover;
  if (written > 0) {
    // An entry is row * cols + column of the covering cell, or -1 for none. In 4 columns, a cell
    // at row 0, column 1 with a row span of 2 puts 1 into entries 1 and 5.
    cover.assign(size_t(rows) * size_t(cols), -1);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) {
        const TRVTableCellData* t = Cell(y, x);
        if (!t) continue;
        const int ys = std::min(rows, y + std::max(t->RowSpan, 1));
        const int xs = std::min(cols, x + std::max(t->ColSpan, 1));
        for (int yy = y; yy < ys; ++yy)
          for (int xx = x; xx < xs; ++xx) {
            int& at = cover[size_t(yy) * size_t(cols) + size_t(xx)];
            if (at >= 0 && (yy != y || xx != x)) break;  // an earlier cell holds the rest of the row
            // A cell takes its own position even if an earlier one reached it; elsewhere it takes
            // only positions without a cell.
            if ((yy == y && xx == x) || !Cell(yy, xx)) at = y * cols + x;
          }
      }
  }
  w.WritePropName("C");
  w.WriteInteger(written);
  if (written > 0) {
    w.WriteInteger(c1 - c0);
    w.WriteListBegin();
    for (const Block& b : blocks)
      for (int r = b.from; r < b.to; ++r)
        for (int c = c0; c < c1; ++c) {
          // The cell covering (r, c) and its top-left position.
          const int at = cover[size_t(r) * size_t(cols) + size_t(c)];
          // Undoes the packing: 6 in a table of 4 columns is row 1, column 2.
          const int tr = at >= 0 ? at / cols : r, tc = at >= 0 ? at % cols : c;
          const TRVTableCellData* cell = at >= 0 ? Cell(tr, tc) : nullptr;
          // A merged cell is written once, where the block first meets it.
          if (cell && (std::max(tr, b.from) != r || std::max(tc, c0) != c)) continue;
          if (!cell) {
            // A position no cell covers (not made by the reader): a new cell.
            w.WriteInteger(1);
            w.WriteInteger(1);
            w.WriteShortString("TD");
            w.WriteShortString("");
            w.WriteByte(0);
            w.WriteByte(0);
            continue;
          }
          // Spans are cut to the part inside the block. A cell at column 1 spanning 4 columns, in
          // a range of columns 2 and 3, is written at column 2 with min(5, 4) - 2 = 2.
          w.WriteInteger(std::min(tc + cell->ColSpan, c1) - c);
          w.WriteInteger(std::min(tr + cell->RowSpan, b.to) - r);
          PutCell(w, *cell, b.wholeCells || IsCellSelected(tr, tc));
        }
    w.WriteListEnd();
  }
  // Collects the rows in the order they were written, so the lists below have one value per row
  // that LoadBody will have built.
  std::vector<const TRVTableRow*> writtenRows;
  if (written > 0)
    for (const Block& b : blocks)
      for (int r = b.from; r < b.to; ++r) writtenRows.push_back(&Rows[size_t(r)]);
  if (std::any_of(writtenRows.begin(), writtenRows.end(), [](const TRVTableRow* r) { return r->VAlign != rvcTop; })) {
    w.WritePropName("RowVAlign");
    w.WriteListBegin();
    for (const TRVTableRow* r : writtenRows) w.WriteInteger(r->VAlign);
    w.WriteListEnd();
  }
  if (std::any_of(writtenRows.begin(), writtenRows.end(), [](const TRVTableRow* r) { return r->PageBreakBefore; })) {
    w.WritePropName("RowPageBreakBefore");
    w.WriteListBegin();
    for (const TRVTableRow* r : writtenRows) w.WriteBoolean(r->PageBreakBefore);
    w.WriteListEnd();
  }
  w.WriteByte(0);
  w.WriteByte(0);
  return w.Bytes();
}

void TRVTableItemInfo::WritePartRecord(base::Stream& s, TCustomRVData* doc, const std::string& name,
                                       const std::string& paraValue,
                                       const TRVTableStreamSaveInfo& part) const {
  const bool binary = doc->RVFOptions() & rvfoSaveBinary;
  // Built before the header goes out, so a failure here leaves the stream without a half-written
  // record.
  const std::string body = SaveBody(part);
  // The 3 stands for the name, the marker line and the body. ParseDataLine finds its place by
  // counting back from this total.
  WriteRecordHeader(s, doc, ExtraPropertyCount() + 3, false, paraValue, binary ? 2 : 0);
  WriteRVFOneLine(s, name);
  WriteExtraProperties(s);
  WriteRVFTextLine(s, "1");
  if (binary) {
    // Raw bytes can contain line breaks, so their length goes first; the hexadecimal form ends
    // with its line.
    WriteInt32LE(s, int32_t(body.size()));
    s.WriteAll(body.data(), body.size());
  } else {
    WriteRVFTextLine(s, StringToHex(body));
  }
}

void TRVTableItemInfo::WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool, int,
                                       const std::string& name, const std::string& paraValue,
                                       int) const {
  WritePartRecord(s, doc, name, paraValue, TRVTableStreamSaveInfo{});
}

void TRVTableItemInfo::WritePartialRecord(base::Stream& s, TCustomRVData* doc, const std::string& name,
                                          const std::string& paraValue, int) const {
  // Without a selection there is no part: the whole table is written.
  TRVTableStreamSaveInfo part;
  if (HasSelection()) {
    part.FirstRow = SelRow, part.FirstCol = SelCol;
    part.RowCount = SelRowCount, part.ColCount = SelColCount;
    // Heading rows go along with the selected rows, though only in the selected columns.
    part.HeadingRows = true;
    part.SelectedOnly = true;
  }
  WritePartRecord(s, doc, name, paraValue, part);
}

}  // namespace rvf
