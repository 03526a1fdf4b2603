// The dataset base: states, browsing and fields over the record hooks.
#include "dbase/dataset.h"

#include <charconv>
#include <climits>

#include "base/cp1252.h"
#include "dbase/tzutils.h"

namespace dbase {

// ---- Field

bool Field::Get(FieldValue& v) const { return owner_.GetFieldData(*this, v); }
// A null pointer stands for the null value; Clear and blank texts pass it on.
void Field::Set(const FieldValue* v) { owner_.SetFieldData(*this, v); }

bool Field::IsNull() const {
  FieldValue v;
  return !Get(v);
}

// A null field gives an empty text, so the caller needs IsNull to tell it from an empty string.
// Dates come from the text part of the value, not from its number.
std::string Field::AsString() const {
  FieldValue v;
  if (!Get(v)) return {};
  switch (def_.kind) {
    case FieldKind::kString: case FieldKind::kMemo: return v.text;
    case FieldKind::kInteger: case FieldKind::kLargeInt: return IntText(v.integer);
    case FieldKind::kBoolean: return v.boolean ? "True" : "False";
    case FieldKind::kFloat: return ShortestText(v.number);
    case FieldKind::kDate: return v.text;
  }
  return {};
}

void Field::SetAsString(const std::string& text) {
  FieldValue v;
  const bool whole = def_.kind == FieldKind::kInteger || def_.kind == FieldKind::kLargeInt;
  const bool number = whole || def_.kind == FieldKind::kFloat;
  // For numbers, spaces alone count as blank; for the other kinds the text must be empty.
  const bool blank = number ? Trim(text).empty() : text.empty();
  switch (def_.kind) {
    case FieldKind::kString: case FieldKind::kMemo: case FieldKind::kDate: v.text = text; break;
    case FieldKind::kInteger: case FieldKind::kLargeInt: {
      // Digits only, taken whole (never through a double, which would
      // change the 17th digit); "12.5" and "7,5" are refused.
      if (blank) break;
      int64_t n = 0;
      if (!WholeNumberOfText(text, n) || (def_.kind == FieldKind::kInteger && (n < INT32_MIN || n > INT32_MAX)))
        throw DataSetError("'" + text + "' is not a valid integer value");
      v.integer = n;
      // The integer part is exact, while this double copy may be rounded beyond 2^53.
      v.number = double(n);
      break;
    }
    case FieldKind::kFloat: {
      // Only a text that is one number whole: "1234,56" is refused, not
      // read as 1234 or 123456; the field keeps its value.
      double n = 0;
      if (blank) break;
      if (!NumberOfText(text, n)) throw DataSetError("'" + text + "' is not a valid floating point value");
      // A value the double cannot keep at the field's decimals (more
      // digits than it holds) is refused rather than stored changed.
      if (RoundedNumberText(text, def_.decimals) != FixedText(n, def_.decimals))
        throw DataSetError("'" + text + "' has more digits than the field can keep");
      v.number = n;
      break;
    }
    // The first letter decides: "Yes" and "true" give true, "1" and "no" give false.
    case FieldKind::kBoolean: v.boolean = !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y'); break;
  }
  // A blank text makes the field null, except in a string field, where the empty text is stored as
  // a value.
  if (blank && def_.kind != FieldKind::kString) {
    Set(nullptr);
    return;
  }
  Set(&v);
}

// The range is tested after rounding, so a float field holding 2147483647.6 becomes 2147483648 and
// is refused.
int32_t Field::AsInteger() const {
  const int64_t n = AsLargeInt();
  if (n < INT32_MIN || n > INT32_MAX) throw DataSetError(IntText(n) + " is not a valid integer value");
  return int32_t(n);
}

void Field::SetAsInteger(int32_t n) { SetAsLargeInt(n); }

int64_t Field::AsLargeInt() const {
  FieldValue v;
  if (!Get(v)) return 0;
  if (def_.kind == FieldKind::kFloat) {
    // Rounded as the field stores it: half away from zero.
    int64_t n = 0;
    if (!WholeNumberOfText(FixedText(v.number, 0), n)) throw DataSetError(FixedText(v.number, 0) + " is out of range");
    return n;
  }
  if (def_.kind == FieldKind::kString) {
    // The whole number the text starts with, as strtol reads it in "C".
    std::string t = LTrim(v.text);
    // from_chars does not accept a leading plus sign. "+12abc" gives 12, and a text that starts
    // with no number leaves n at 0.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    int64_t n = 0;
    std::from_chars(t.data(), t.data() + t.size(), n);
    return n;
  }
  return v.integer;
}

// The number is given in whole, floating and text form, so string and numeric fields can each take
// the part they use.
void Field::SetAsLargeInt(int64_t n) {
  FieldValue v;
  v.integer = n;
  v.number = double(n);
  v.text = IntText(n);
  Set(&v);
}

double Field::AsFloat() const {
  FieldValue v;
  if (!Get(v)) return 0;
  if (def_.kind == FieldKind::kInteger || def_.kind == FieldKind::kLargeInt) return double(v.integer);
  if (def_.kind == FieldKind::kString) return TextToDouble(v.text);
  return v.number;
}

void Field::SetAsFloat(double n) {
  FieldValue v;
  v.number = n;
  int64_t whole = 0;
  if (def_.kind == FieldKind::kInteger || def_.kind == FieldKind::kLargeInt) {
    // Whole-number fields take the value rounded to no decimals, so 2.5 is stored as 3; a result
    // outside the field's range throws before anything is set.
    if (!WholeNumberOfText(FixedText(n, 0), whole)) throw DataSetError(FixedText(n, 0) + " is out of range");
    if (def_.kind == FieldKind::kInteger && (whole < INT32_MIN || whole > INT32_MAX))
      throw DataSetError(IntText(whole) + " is not a valid integer value");
  }
  v.integer = whole;
  Set(&v);
}

bool Field::AsBoolean() const {
  FieldValue v;
  return Get(v) && v.boolean;
}

void Field::SetAsBoolean(bool b) {
  FieldValue v;
  v.boolean = b;
  Set(&v);
}

double Field::AsDateTime() const {
  FieldValue v;
  return Get(v) ? v.number : 0;
}

void Field::SetAsDateTime(double d) {
  FieldValue v;
  v.number = d;
  // 0 means no date and is stored as null, which AsDateTime reads back as 0.
  Set(d == 0 ? nullptr : &v);
}

void Field::Clear() { Set(nullptr); }

// ---- DataSet

void DataSet::CheckActive() const {
  if (!Active()) throw DataSetError("Cannot perform this operation on a closed dataset");
}

// Moves and Append call this first, so a pending edit is posted rather than lost. If the post
// throws, the move does not start.
void DataSet::CheckBrowse() {
  CheckActive();
  if (state_ == DataSetState::kEdit || state_ == DataSetState::kInsert) DoPost();
}

void DataSet::Open() {
  if (Active()) return;
  Fire(beforeOpen);
  // The cursor comes first because it fills the field definitions the fields are built from. The
  // state changes only afterwards, so a throw here leaves the dataset closed.
  OpenCursor();
  fields_.clear();
  for (const FieldDefEntry& d : fieldDefs_) fields_.push_back(std::make_unique<Field>(*this, d));
  active_.assign(BufferSize(), 0);
  state_ = DataSetState::kBrowse;
  // InternalFirst leaves the cursor ahead of the first record, and fetching the next one then
  // yields it.
  InternalFirst();
  const GetResult r = GetRecord(active_, GetMode::kNext, true);
  bof_ = true;
  // With no record to fetch, both end flags are set, which is how IsEmpty recognises an empty
  // dataset.
  eof_ = r != GetResult::kOk;
  if (eof_) std::fill(active_.begin(), active_.end(), 0);
  Fire(afterOpen);
}

void DataSet::Close() {
  if (!Active()) return;
  Fire(beforeClose);
  // Closing drops a pending edit instead of posting it.
  if (state_ == DataSetState::kEdit || state_ == DataSetState::kInsert) InternalCancel();
  state_ = DataSetState::kInactive;
  CloseCursor();
  // This destroys the Field objects, so pointers and references from FindField or FieldByName end
  // here.
  fields_.clear();
  active_.clear();
  bof_ = eof_ = true;
  Fire(afterClose);
}

void DataSet::DoAfterScroll() { Fire(afterScroll); }
void DataSet::DoAfterCancel() { Fire(afterCancel); }
void DataSet::DoOnNewRecord() { Fire(onNewRecord); }

void DataSet::First() {
  CheckBrowse();
  Fire(beforeScroll);
  InternalFirst();
  std::vector<uint8_t> buf(BufferSize(), 0);
  const GetResult r = GetRecord(buf, GetMode::kNext, true);
  bof_ = true;
  eof_ = r != GetResult::kOk;
  // When nothing is fetched the buffer is zeroed, so no old record shows through.
  active_ = r == GetResult::kOk ? buf : std::vector<uint8_t>(BufferSize(), 0);
  DoAfterScroll();
}

void DataSet::Last() {
  CheckBrowse();
  Fire(beforeScroll);
  // The mirror of First: the cursor goes past the last record and one step back fetches it.
  InternalLast();
  std::vector<uint8_t> buf(BufferSize(), 0);
  const GetResult r = GetRecord(buf, GetMode::kPrior, true);
  eof_ = true;
  bof_ = r != GetResult::kOk;
  active_ = r == GetResult::kOk ? buf : std::vector<uint8_t>(BufferSize(), 0);
  DoAfterScroll();
}

void DataSet::Next() {
  CheckBrowse();
  if (eof_) return;
  Fire(beforeScroll);
  // Puts the cursor back on the active record, so the step counts from there wherever the cursor
  // was left.
  InternalSetToRecord(active_);
  std::vector<uint8_t> buf(BufferSize(), 0);
  if (GetRecord(buf, GetMode::kNext, true) == GetResult::kOk) {
    active_ = std::move(buf);
    bof_ = false;
  } else {
    // The active record stays. With three records, Next on the third sets Eof and keeps the third,
    // so a loop until Eof handles each record once.
    eof_ = true;
  }
  DoAfterScroll();
}

void DataSet::Prior() {
  CheckBrowse();
  if (bof_) return;
  Fire(beforeScroll);
  // As in Next, the step starts from the active record, and a failed fetch leaves that record in
  // place.
  InternalSetToRecord(active_);
  std::vector<uint8_t> buf(BufferSize(), 0);
  if (GetRecord(buf, GetMode::kPrior, true) == GetResult::kOk) {
    active_ = std::move(buf);
    eof_ = false;
  } else {
    bof_ = true;
  }
  DoAfterScroll();
}

// Tries the record at the cursor, then an earlier one, then a later one, so a position is found
// even when the current record is gone, as after a delete.
void DataSet::Resync() {
  std::vector<uint8_t> buf(BufferSize(), 0);
  GetResult r = GetRecord(buf, GetMode::kCurrent, false);
  if (r != GetResult::kOk) r = GetRecord(buf, GetMode::kPrior, false);
  if (r != GetResult::kOk) r = GetRecord(buf, GetMode::kNext, false);
  if (r == GetResult::kOk) {
    active_ = std::move(buf);
    // The flags record that a move ran into an end, not where the record lies, so both are cleared
    // even on the first or last record.
    bof_ = eof_ = false;
  } else {
    std::fill(active_.begin(), active_.end(), 0);
    bof_ = eof_ = true;
  }
}

void DataSet::Edit() {
  CheckActive();
  if (state_ == DataSetState::kEdit || state_ == DataSetState::kInsert) return;
  if (!CanModify()) throw DataSetError("Cannot modify a read-only dataset");
  // Editing an empty dataset starts a new record, as the platform does.
  if (IsEmpty()) {
    Append();
    return;
  }
  Fire(beforeEdit);
  // If the error event aborts, the dataset stays in its browse state and afterEdit does not fire.
  if (!WithErrorEvent(onEditError, [this] { InternalEdit(); })) return;
  state_ = DataSetState::kEdit;
  Fire(afterEdit);
}

void DataSet::Append() {
  // Posts a record still being edited, so two calls in a row store the first new record before
  // starting the second.
  CheckBrowse();
  if (!CanModify()) throw DataSetError("Cannot modify a read-only dataset");
  Fire(beforeInsert);
  std::fill(active_.begin(), active_.end(), 0);
  InternalInitRecord(active_);
  // Set before the new-record event, so its handlers already find the insert state when they fill
  // in default values.
  state_ = DataSetState::kInsert;
  modified_ = false;
  DoOnNewRecord();
  Fire(afterInsert);
}

void DataSet::DoPost() {
  if (state_ != DataSetState::kEdit && state_ != DataSetState::kInsert) return;
  Fire(beforePost);
  // An abort returns with the edit state and the buffer kept, so the reader's input can be
  // corrected and posted again.
  if (!WithErrorEvent(onPostError, [this] { InternalPost(); })) return;
  state_ = DataSetState::kBrowse;
  modified_ = false;
  // Reads the record back, so the buffer shows what was stored.
  Resync();
  Fire(afterPost);
}

void DataSet::Cancel() {
  if (state_ != DataSetState::kEdit && state_ != DataSetState::kInsert) return;
  Fire(beforeCancel);
  InternalCancel();
  state_ = DataSetState::kBrowse;
  modified_ = false;
  // Replaces the dropped input with the stored record at the cursor.
  Resync();
  DoAfterCancel();
}

void DataSet::Delete() {
  CheckActive();
  // A new record has not been stored yet, so dropping it is enough and the delete events do not
  // fire.
  if (state_ == DataSetState::kInsert) {
    Cancel();
    return;
  }
  if (IsEmpty()) throw DataSetError("Cannot perform this operation on an empty dataset");
  Fire(beforeDelete);
  if (!WithErrorEvent(onDeleteError, [this] { InternalDelete(); })) return;
  state_ = DataSetState::kBrowse;
  Resync();
  Fire(afterDelete);
}

bool DataSet::WithErrorEvent(const DataSetErrorEvent& event, const std::function<void()>& operation) {
  for (;;) {
    try {
      operation();
      return true;
    } catch (const DataSetError& e) {
      // Failing is the default, so without a handler the error reaches the caller. Exceptions of
      // other types pass straight through, and a retry runs the loop again without a limit.
      DataAction action = DataAction::kFail;
      if (event) event(*this, e, action);
      if (action == DataAction::kFail) throw;
      if (action == DataAction::kAbort) return false;
    }
  }
}

// Compares names without regard to case. A closed dataset has no fields, so the result is then
// null.
Field* DataSet::FindField(const std::string& fieldName) {
  const std::string wanted = base::UpperCase(fieldName);
  for (auto& f : fields_)
    if (base::UpperCase(f->FieldName()) == wanted) return f.get();
  return nullptr;
}

Field& DataSet::FieldByName(const std::string& fieldName) {
  Field* f = FindField(fieldName);
  if (!f) throw DataSetError(name + ": Field '" + fieldName + "' not found");
  return *f;
}

bool DataSet::Locate(const std::string& keyFields, const std::vector<std::string>& values, LocateOptions options) {
  CheckBrowse();
  // Fires before the search, so handlers see it even when no record matches; afterScroll follows
  // only a match.
  Fire(beforeScroll);
  const bool found = DoLocate(keyFields, values, options);
  if (found) {
    // Loads the record at which DoLocate left the cursor.
    Resync();
    DoAfterScroll();
  }
  return found;
}

// The base finds nothing; a descendant that supports lookups overrides this.
std::vector<std::string> DataSet::Lookup(const std::string&, const std::vector<std::string>&, const std::string&) {
  return {};
}

}  // namespace dbase
