// The record-cursor operations on a work area and the field conversions.
#include "dbase/tzdataset.h"

#include <cstring>

#include "base/oem437.h"
#include "dbase/dbf4.h"
#include "dbase/memo.h"
#include "dbase/tzmsg.h"
#include "dbase/tzutils.h"

namespace dbase {

namespace {
// Moves a cursor over an engine work area and carries records between the engine's own record
// memory and flat byte buffers. RecordToBuffer and BufferToRecord are the two crossings, and both
// follow the slots that TDbfFieldProps lays out when the table opens. The Tzi methods position,
// read and write on top of them; SelectWorkArea comes first because the engine works on one
// current area. atBegin_ and atEnd_ mark a place before the first or after the last record, which
// the engine's position alone does not show.
template <typename T>
T Load(const uint8_t* p) {
  T v;
  // Slots follow one another without padding, so a number may lie at an unaligned address; memcpy
  // can read it there, where a pointer cast would be undefined.
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}
}  // namespace

// ---- Field list

uint16_t TDTField::SlotSize() const {
  // A character slot holds a length byte and then the text. A date is kept as a double, a memo as
  // its 32-bit block number, and a number in 4 or 8 bytes by its form.
  switch (type) {
    case 'C': return uint16_t(width + 1);
    case 'D': return 8;
    case 'N': case 'F': return Form() == NumberForm::kInt32 ? 4 : 8;
    case 'L': return 2;
    case 'M': return 4;
    default: return 0;
  }
}

TDbfFieldProps::TDbfFieldProps(Engine& engine) {
  WorkArea* a = engine.Area();
  if (!a) return;
  user_ = a->user;
  // Byte 0 belongs to the record itself, so fields start at 1. For C width 10, D and a 32-bit N
  // the slots are 1, 12 and 20, and RecordSize gives 1 + 11 + 8 + 4 = 24.
  uint16_t slot = 1;
  for (const FieldInfo& f : a->table.fields) {
    TDTField d;
    d.name = f.name;
    d.type = f.type;
    d.width = f.width;
    d.decimals = f.decimals;
    d.offset = f.userOffset;
    d.slot = slot;
    slot = uint16_t(slot + d.SlotSize());
    fields_.push_back(d);
  }
}

int TDbfFieldProps::RecordSize() const {
  int size = 1;
  for (const TDTField& f : fields_) size += f.SlotSize();
  return size;
}

// ---- Field lines

bool ParseDbfFieldLine(const std::string& line, FieldDef& def) {
  std::vector<std::string> items;
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = line.find(',', start);
    items.push_back(Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    start = comma == std::string::npos ? line.size() : comma + 1;
  }
  items.push_back(Trim(line.substr(std::min(start, line.size()))));
  def.name = items[0].substr(0, 10);
  if (items[1].empty()) throw DataSetError("Range check error");
  def.type = items[1][0];
  const int width = StrToInt16(items[2], '.');
  const int decimals = StrToInt16(items[3], '.');
  if (width < 0 || width > 255 || decimals < 0 || decimals > 255) throw DataSetError("Range check error");
  def.width = width;
  def.decimals = decimals;
  // A line of type X is checked like the others but yields no field; CreateTableFromDbfFields
  // skips it.
  if (def.type == 'X' || def.type == 'x') return false;
  return true;
}

// Gives true when anything was changed, a lower-case type letter included, so that the caller can
// report the corrected definition.
bool NormalizeFieldDef(FieldDef& def) {
  const FieldDef given = def;
  char t = CharUpper(def.type);
  if (t == 'B' || t == 'G' || t == 'P') t = 'M';
  if (std::string("CDFLMN").find(t) == std::string::npos) t = 'C';
  def.type = t;
  if (given.type == 'N' || given.type == 'n') {
    if (given.width > 20) def.width = 20;
    if (given.decimals > 18) def.decimals = 18;
    // The point and at least one digit before it need two places: width 5 with 4 decimals is
    // reduced to 3 decimals, and width 1 to none.
    if (def.decimals > 0 && def.width - def.decimals < 2) def.decimals = std::max(def.width - 2, 0);
  }
  if (t == 'C' && given.width == 255) {
    def.width = 254;
    def.decimals = 0;
  }
  return def.type != given.type || def.width != given.width || def.decimals != given.decimals;
}

// ---- TTzDataSet

TTzDataSet::~TTzDataSet() = default;

// An open table is closed under its old name before the new one is set, then opened again. "CUST"
// becomes "CUST.DBF", while "CUST." keeps its bare dot.
void TTzDataSet::SetDbfFileName(const std::string& name) {
  const bool wasActive = Active();
  if (wasActive) Close();
  std::string n = Trim(name);
  if (!n.empty() && FSplit(n).ext.empty() && n.back() != '.') n += ".DBF";
  dbfFileName_ = n;
  if (wasActive) Open();
}

void TTzDataSet::SetHideDeletedRecs(bool on) {
  hideDeleted_ = on;
  if (!Active() || !SelectWorkArea("HideDeletedRecs")) return;
  engine_.SetIgnoreDel(on);
  engine_.EnsureVisible();
  RefreshAfterCommand();
}

bool TTzDataSet::SelectWorkArea(const std::string& operation) {
  if (area_ == 0) {
    engine_.SetError(err::kInvalidOperation, "Database is not open [" + name + "." + operation + "]");
    return false;
  }
  // Selecting clears the error code, so an area that is already current is not selected again.
  if (engine_.CurrentArea() != area_) engine_.Select(area_);
  engine_.settings.ansi = tableLanguage == TTzTableLanguage::tlAnsi;
  return true;
}

bool TTzDataSet::CreateTableFromDbfFields() {
  if (dbfFields.empty()) {
    engine_.ShowNotice("FieldList.Count is <= 0 trying to create a database");
    return false;
  }
  std::vector<FieldDef> defs;
  for (const std::string& line : dbfFields) {
    if (std::count(line.begin(), line.end(), ',') != 3) return false;
    FieldDef d;
    if (!ParseDbfFieldLine(line, d)) continue;
    const FieldDef given = d;
    if (NormalizeFieldDef(d)) {
      auto text = [](const FieldDef& f) {
        return f.name + "," + std::string(1, f.type) + "," + IntText(f.width) + "," + IntText(f.decimals);
      };
      engine_.ShowNotice("Invalid field definition for " + name + ": " + text(given) +
                         ". Will use corrected definition: " + text(d));
    }
    defs.push_back(d);
  }
  // With dispatching off, SetError just records a failure, and it reaches the caller as the return
  // value instead of a halt box or an exception. The earlier setting is put back afterwards.
  const bool dispatch = engine_.SetDispatchErrors(false);
  CreateDbf(engine_, dbfFileName_, defs);
  engine_.SetDispatchErrors(dispatch);
  return engine_.ErrorCode() == 0;
}

bool TTzDataSet::OpenWorkArea() {
  const int former = engine_.CurrentArea();
  // Area 0 asks the engine for a free area; its number is read back into area_ once the table is
  // open.
  engine_.Select(0);
  if (engine_.ErrorCode() != 0) {
    engine_.Select(former);
    return false;
  }
  engine_.settings.ansi = tableLanguage == TTzTableLanguage::tlAnsi;
  if (!OpenTable(dbfFileName_)) {
    // Selecting clears the error code; the open's failure must stay.
    const uint16_t code = engine_.ErrorCode();
    engine_.Select(former);
    engine_.SetErrorCode(code);
    return false;
  }
  engine_.SetIgnoreDel(hideDeleted_);
  area_ = engine_.CurrentArea();
  props_ = std::make_unique<TDbfFieldProps>(engine_);
  return true;
}

void TTzDataSet::CloseWorkArea() {
  if (area_ == 0) return;
  // CloseArea works on the current area, so this one has to be selected first. Clearing area_ and
  // props_ makes later calls see a closed table, and a second close does nothing.
  engine_.Select(area_);
  engine_.CloseArea();
  area_ = 0;
  props_.reset();
  ResetCursorState();
}

// The code passed in is ignored. Reading the text also clears the stored detail and the reported
// code, so a second call without a new error gives an empty string.
std::string TTzDataSet::TziGetErrorText(int) { return engine_.LastErrorText(); }

bool TTzDataSet::TziIsEmpty() {
  if (!SelectWorkArea("s_IsEmptyDbf")) return true;
  return engine_.dBOF() && engine_.dEOF();
}

int TTzDataSet::TziSetToBegin() {
  if (!SelectWorkArea("TziSetToBegin")) return err::kInvalidOperation;
  // The engine stands on the first record while atBegin_ is set, so the next TziGetNextRecord
  // delivers that record instead of skipping past it.
  engine_.GoTop();
  atBegin_ = true;
  atEnd_ = false;
  return 0;
}

int TTzDataSet::TziSetToEnd() {
  if (!SelectWorkArea("TziSetToEnd")) return err::kInvalidOperation;
  engine_.GoBottom();
  atEnd_ = true;
  atBegin_ = false;
  return 0;
}

int TTzDataSet::TziOpen() {
  if (dbfFileName_.empty()) return dscode::kNoFileName;
  atBegin_ = atEnd_ = false;
  if (OpenWorkArea()) return 0;
  // The engine's code can be 0 after a failure, because selecting the former area clears it;
  // kOpenFailed then keeps the result from looking like success.
  return engine_.ErrorCode() != 0 ? engine_.ErrorCode() : dscode::kOpenFailed;
}

int TTzDataSet::TziClose() {
  CloseWorkArea();
  return 0;
}

int32_t TTzDataSet::TziGetRecordCount() {
  if (!SelectWorkArea("TziGetRecordCount")) return 0;
  return engine_.RecCount();
}

int TTzDataSet::TziForceReread() {
  if (!SelectWorkArea("TziForceReread")) return err::kInvalidOperation;
  engine_.Skip(0);
  return 0;
}

int TTzDataSet::TziAppendRecord(std::vector<uint8_t>& buffer) {
  if (!SelectWorkArea("TziAppendRecord")) return err::kInvalidOperation;
  buffer[0] = 0;
  BufferToRecord(buffer);
  s_AppendWithLock();
  atBegin_ = atEnd_ = false;
  // A refused or failed write is no success: Post raises it (and its event).
  return engine_.ErrorCode();
}

int TTzDataSet::TziDeleteRecord() {
  s_DeleteWithLock();
  return engine_.ErrorCode();
}

int TTzDataSet::TziInitRecord(std::vector<uint8_t>&) {
  if (!SelectWorkArea("TziInitRecord")) return err::kInvalidOperation;
  // The engine's record memory is cleared, not the buffer passed in.
  engine_.ClearRecord();
  return 0;
}

int TTzDataSet::TziReplaceRecord(std::vector<uint8_t>& buffer) {
  if (atBegin_) return dscode::kAtBegin;
  if (atEnd_) return dscode::kAtEnd;
  if (!SelectWorkArea("TziReplaceRecord")) return err::kInvalidOperation;
  BufferToRecord(buffer);
  s_ReplaceWithLock();
  return engine_.ErrorCode();
}

int TTzDataSet::TziGetRecordSize() { return props_ ? props_->RecordSize() : 1; }

int TTzDataSet::TziGetRecord(std::vector<uint8_t>* buffer, int32_t& recNo) {
  if (atBegin_) return dscode::kAtBegin;
  if (atEnd_) return dscode::kAtEnd;
  if (!SelectWorkArea("TziGetRecord")) return err::kInvalidOperation;
  if (engine_.dEOF() && engine_.dBOF()) return dscode::kAtEnd;
  if (buffer) {
    engine_.Skip(0);
    RecordToBuffer(*buffer);
  }
  recNo = engine_.RecNo();
  return 0;
}

int TTzDataSet::TziGetNextRecord(std::vector<uint8_t>* buffer, int32_t& recNo) {
  if (atEnd_) return dscode::kAtEnd;
  if (!SelectWorkArea("TziGetNextRecord")) return err::kInvalidOperation;
  if (atBegin_) {
    engine_.Skip(0);
    atBegin_ = false;
  } else if (!engine_.dEOF()) {
    engine_.Skip(1);
  }
  if (!engine_.dEOF()) {
    if (buffer) RecordToBuffer(*buffer);
    recNo = engine_.RecNo();
    return 0;
  }
  // Past the last record the engine steps back onto it and atEnd_ marks the place. With ten
  // records it stands on 10 again, and TziGetPriorRecord then gives 10 through Skip(0) instead of
  // 9. An empty table has no record to step back to.
  if (!engine_.dBOF()) engine_.Skip(-1);
  atEnd_ = true;
  return dscode::kAtEnd;
}

int TTzDataSet::TziGetPriorRecord(std::vector<uint8_t>* buffer, int32_t& recNo) {
  if (atBegin_) return dscode::kAtBegin;
  if (!SelectWorkArea("TziGetPriorRecord")) return err::kInvalidOperation;
  if (atEnd_) {
    engine_.Skip(0);
    atEnd_ = false;
  } else if (!engine_.dBOF()) {
    engine_.Skip(-1);
  }
  if (engine_.dBOF()) {
    atBegin_ = true;
    return dscode::kAtBegin;
  }
  if (buffer) RecordToBuffer(*buffer);
  recNo = engine_.RecNo();
  return 0;
}

std::string TTzDataSet::MemoText(int32_t block) {
  std::string text;
  if (block == 0 || !SelectWorkArea("MemoText")) return text;
  ReadMemoText(engine_, block, text);
  return tableLanguage == TTzTableLanguage::tlOem ? base::OemToAnsi(text) : text;
}

int TTzDataSet::TziGetFieldData(const Field& field, const std::vector<uint8_t>& buffer, bool& blank,
                                FieldValue& value) {
  value = FieldValue{};
  blank = true;
  if (!props_ || field.FieldNo() < 1 || field.FieldNo() > props_->Count()) return 0;
  const TDTField& f = props_->Item(field.FieldNo());
  const uint8_t* p = buffer.data() + f.slot;
  switch (f.type) {
    case 'C': {
      // The length byte is capped at the field width, so a larger one cannot make the read run
      // past the slot.
      std::string text(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], f.width));
      value.text = RTrim(text);
      blank = false;
      break;
    }
    case 'D':
      value.number = Load<double>(p);
      blank = value.number == 0;
      if (!blank) {
        value.text = engine_.dates.DateTimeToDateText(value.number);
        std::string normal = value.text;
        if (engine_.dates.ValidDate(normal)) value.text = normal;
      }
      break;
    case 'N': case 'F':
      switch (f.Form()) {
        case NumberForm::kInt32: value.integer = Load<int32_t>(p); break;
        case NumberForm::kInt64: value.integer = Load<int64_t>(p); break;
        case NumberForm::kDouble: value.number = Load<double>(p); break;
      }
      // Whole numbers also fill the floating member, so number can be read for the three numeric
      // forms; a kDouble field leaves integer at its initial value.
      if (f.Form() != NumberForm::kDouble) value.number = double(value.integer);
      blank = false;
      break;
    case 'L':
      value.boolean = p[0] != 0;
      blank = false;
      break;
    case 'M':
      value.integer = Load<int32_t>(p);
      value.text = MemoText(int32_t(value.integer));
      blank = false;
      break;
  }
  return 0;
}

int TTzDataSet::TziSetFieldData(const Field& field, std::vector<uint8_t>& buffer, const FieldValue* value) {
  if (!props_ || field.FieldNo() < 1 || field.FieldNo() > props_->Count()) return 0;
  const TDTField& f = props_->Item(field.FieldNo());
  uint8_t* p = buffer.data() + f.slot;
  // The old block number must be saved before the slot is cleared, as it is needed to rewrite the
  // memo or to keep it when writing fails. With a null value the cleared slot is the result: empty
  // text, zero, no date or no memo.
  const int32_t oldBlock = f.type == 'M' ? Load<int32_t>(p) : 0;
  std::memset(p, 0, f.SlotSize());
  if (value) {
    switch (f.type) {
      case 'C': {
        const size_t n = std::min<size_t>(value->text.size(), f.width);
        p[0] = uint8_t(n);
        std::memcpy(p + 1, value->text.data(), n);
        break;
      }
      case 'D': {
        double dt = value->number;
        // Text counts when no number is given. A blank picture stays 0, and other text may still
        // be read by the fallback when ValidDate refuses it.
        if (dt == 0 && !value->text.empty()) {
          if (RTrim(value->text) != RTrim(engine_.dates.EmptyDatePicture())) {
            dt = engine_.dates.DateTextToDateTime(value->text, true);
          }
        }
        Store<double>(p, dt);
        break;
      }
      case 'N': case 'F':
        switch (f.Form()) {
          case NumberForm::kInt32: Store<int32_t>(p, int32_t(value->integer)); break;
          case NumberForm::kInt64: Store<int64_t>(p, value->integer); break;
          case NumberForm::kDouble: Store<double>(p, value->number); break;
        }
        break;
      case 'L':
        p[0] = value->boolean ? 1 : 0;
        break;
      case 'M': {
        // A memo field reads as its text, so a text given is its new memo:
        // the slot alone would only hold a block number and lose the memo.
        int32_t block = oldBlock;
        const std::string text = tableLanguage == TTzTableLanguage::tlOem ? base::AnsiToOem(value->text) : value->text;
        if (!SelectWorkArea("SetMemoText") || !WriteMemoText(engine_, block, text)) block = oldBlock;
        Store<int32_t>(p, block);
        break;
      }
    }
  }
  if (SelectWorkArea("TziSetFieldData")) BufferToRecord(buffer, field.FieldNo());
  return 0;
}

// An exact search compares the stored text with its trailing blanks; a
// character value is padded to its field's width so that "c9" finds the
// field holding "c9".
std::vector<std::string> TTzDataSet::PaddedValues(const std::string& fields, const std::vector<std::string>& values) {
  std::vector<std::string> out = values;
  // The added semicolon closes the last name, which the loop would otherwise leave unhandled. For
  // a field of width 5 the value "c9" gets three blanks.
  std::string list = fields + ";", item;
  size_t i = 0;
  for (char c : list) {
    if (c != ';') {
      item += c;
      continue;
    }
    const int n = engine_.FieldNo(Trim(item));
    if (i < out.size() && n > 0 && engine_.FieldType(n) == 'C') {
      const size_t width = size_t(engine_.FieldLen(n));
      if (out[i].size() < width) out[i].append(width - out[i].size(), ' ');
    }
    ++i;
    item.clear();
  }
  return out;
}

bool TTzDataSet::TziLocate(const std::string& fields, const std::vector<std::string>& values, LocateOptions o) {
  if (!SelectWorkArea("Locate")) return false;
  // A partial search takes the values unpadded, since added blanks would have to match too.
  const bool found = engine_.LocateFields(fields, o.partialKey ? values : PaddedValues(fields, values),
                                          o.caseInsensitive, true, !o.partialKey);
  if (found) atBegin_ = atEnd_ = false;
  return found;
}

bool TTzDataSet::TziLookup(const std::string& fields, const std::vector<std::string>& values,
                           std::vector<std::string>& result, const std::string& resultFields) {
  result.clear();
  if (!SelectWorkArea("Lookup")) return false;
  // The search moves the engine's position, so the record number is kept here and SafeGo returns
  // to it whether or not a match is found.
  const int32_t keep = engine_.RecNo();
  const bool found = engine_.LocateFields(fields, PaddedValues(fields, values), false, true, true);
  if (found) {
    std::string list = resultFields + ";";
    std::string item;
    for (char c : list) {
      if (c != ';') {
        item += c;
        continue;
      }
      const int n = engine_.FieldNo(Trim(item));
      std::string value = n > 0 ? RTrim(engine_.FieldText(n, engine_.RecNo())) : std::string();
      if (tableLanguage == TTzTableLanguage::tlOem) value = base::OemToAnsi(value);
      result.push_back(value);
      item.clear();
    }
  }
  SafeGo(keep);
  return found;
}

int TTzDataSet::TziSetToBookmark(int32_t& bookmark) {
  if (!SelectWorkArea("TziSetToBookmark")) return err::kInvalidOperation;
  bookmark = engine_.RecNo();
  return 0;
}

void TTzDataSet::InternalInitFieldDefs() {
  fieldDefs_.clear();
  if (!props_) throw DataSetError(name + ".DbfFields undefined. Set Active to TRUE");
  for (int n = 1; n <= props_->Count(); ++n) {
    const TDTField& f = props_->Item(n);
    FieldDefEntry d;
    d.name = f.name;
    d.fieldNo = n;
    switch (f.type) {
      case 'C': d.kind = FieldKind::kString, d.size = f.width; break;
      case 'D': d.kind = FieldKind::kDate; break;
      case 'N': case 'F':
        d.kind = f.Form() == NumberForm::kInt32   ? FieldKind::kInteger
                 : f.Form() == NumberForm::kInt64 ? FieldKind::kLargeInt
                                                  : FieldKind::kFloat;
        d.size = f.width;
        d.decimals = f.decimals;
        break;
      case 'L': d.kind = FieldKind::kBoolean; break;
      default: d.kind = FieldKind::kMemo; break;
    }
    fieldDefs_.push_back(d);
  }
}

void TTzDataSet::DoPost() {
  if (state_ != DataSetState::kEdit && state_ != DataSetState::kInsert) return;
  // Emptiness must be asked before the post, which may add the first record; the rows are then
  // synchronised anew.
  const bool wasEmpty = TziIsEmpty();
  DataSet::DoPost();
  if (wasEmpty) Resync();
}

void TTzDataSet::CursorMoved() {
  if (!Active()) return;
  // A record being inserted has no place in the table yet, so its values are copied into the
  // engine's record memory instead of moving the cursor.
  if (state_ == DataSetState::kInsert) {
    if (SelectWorkArea("CursorMoved")) BufferToRecord(active_);
  } else if (!IsEmpty()) {
    SyncCursor();
  }
}

void TTzDataSet::DoAfterScroll() { DataSet::DoAfterScroll(); }
void TTzDataSet::DoAfterCancel() { DataSet::DoAfterCancel(); }

int TTzDataSet::SafeGo(int32_t n) {
  if (!SelectWorkArea("SafeGo")) return 0;
  // A number outside 1 to the record count, such as 0, leads to the end of the table instead of an
  // error.
  if (n >= 1 && n <= engine_.RecCount()) {
    engine_.GoIfValid(n);
    atBegin_ = atEnd_ = false;
  } else {
    TziSetToEnd();
  }
  return 0;
}

// Works as a pair with EndFieldWrite: the buffer is copied out so that a write to the engine's
// record memory starts from the current edits, then EndFieldWrite reads the result back and marks
// it modified.
void TTzDataSet::BeginFieldWrite() {
  if (state_ != DataSetState::kEdit && state_ != DataSetState::kInsert && state_ != DataSetState::kSetKey) Edit();
  BufferToRecord(active_);
}

void TTzDataSet::EndFieldWrite() {
  RecordToBuffer(active_);
  modified_ = true;
}

void TTzDataSet::RefreshAfterCommand() {
  if (engine_.ErrorCode() != 0) return;
  // A pending edit ends here without a post. After a failed command this point is not reached, and
  // state and buffers stay as they were.
  if (state_ == DataSetState::kEdit || state_ == DataSetState::kInsert || state_ == DataSetState::kSetKey) {
    SetState(DataSetState::kBrowse);
    modified_ = false;
  }
  if (TziIsEmpty()) {
    std::fill(active_.begin(), active_.end(), 0);
    atBegin_ = atEnd_ = true;
    bof_ = eof_ = true;
  } else {
    atBegin_ = atEnd_ = false;
    Resync();
  }
  DoAfterScroll();
}

void TTzDataSet::RecordToBuffer(std::vector<uint8_t>& data) {
  if (!props_) return;
  const uint8_t* user = props_->Address(0);
  data[0] = user[0];
  for (int n = 1; n <= props_->Count(); ++n) {
    const TDTField& f = props_->Item(n);
    const uint8_t* u = props_->Address(n);
    uint8_t* p = data.data() + f.slot;
    switch (f.type) {
      case 'C':
        p[0] = std::min<uint8_t>(u[0], uint8_t(f.width));
        std::memcpy(p + 1, u + 1, p[0]);
        break;
      case 'D': {
        // The text is longer than the field by its two separators: width 8 allows 10 characters,
        // as in "12/31/2024".
        std::string text(reinterpret_cast<const char*>(u + 1), std::min<size_t>(u[0], size_t(f.width) + 2));
        Store<double>(p, engine_.dates.DateTextToDateTime(text, false));
        break;
      }
      case 'N': case 'F':
        // Going through text with the declared decimals rounds the value, so 0.30000000000000004
        // with two decimals comes out as 0.3.
        if (f.Form() == NumberForm::kDouble) Store<double>(p, TextToDouble(FixedText(Load<double>(u), f.decimals)));
        else std::memcpy(p, u, f.SlotSize());
        break;
      case 'L': p[0] = u[0]; break;
      case 'M': Store<int32_t>(p, Load<int32_t>(u)); break;
    }
  }
}

void TTzDataSet::BufferToRecord(const std::vector<uint8_t>& data, int field) {
  if (!props_) return;
  uint8_t* user = props_->Address(0);
  // The leading byte goes along even when a single field is asked for; field 0 means the whole
  // record.
  user[0] = data[0];
  for (int n = 1; n <= props_->Count(); ++n) {
    if (field != 0 && n != field) continue;
    const TDTField& f = props_->Item(n);
    uint8_t* u = props_->Address(n);
    const uint8_t* p = data.data() + f.slot;
    switch (f.type) {
      case 'C':
        u[0] = std::min<uint8_t>(p[0], uint8_t(f.width));
        std::memcpy(u + 1, p + 1, u[0]);
        break;
      case 'D': {
        const double dt = Load<double>(p);
        std::string text = dt != 0 ? RTrim(engine_.dates.DateTimeToDateText(dt)) : std::string();
        if (text.empty()) text = engine_.dates.EmptyDatePicture();
        // ValidDate also brings the text into the current picture. A refused date is reported and
        // stored as blank.
        if (!engine_.dates.ValidDate(text)) {
          engine_.Gui().ShowNotice("        Invalid date       ");
          text = engine_.dates.EmptyDatePicture();
        }
        text.resize(std::min<size_t>(text.size(), size_t(f.width) + 2));
        // Covers the length byte, eight digits and two separators, 11 bytes for width 8, so a
        // shorter date leaves no remains of a longer one.
        std::memset(u, 0, size_t(f.width) + 3);
        u[0] = uint8_t(text.size());
        std::memcpy(u + 1, text.data(), text.size());
        break;
      }
      case 'N': case 'F':
        std::memcpy(u, p, f.SlotSize());
        break;
      case 'L': u[0] = p[0]; break;
      case 'M': std::memcpy(u, p, 4); break;
    }
  }
}

}  // namespace dbase
