// The dataset base: states, browsing and fields over the record hooks.
#include "dbase/dataset.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/cp1252.h"
#include "dbase/tzutils.h"

namespace dbase {

// ---- Field

bool Field::Get(FieldValue& v) const { return owner_.GetFieldData(*this, v); }
void Field::Set(const FieldValue* v) { owner_.SetFieldData(*this, v); }

bool Field::IsNull() const {
  FieldValue v;
  return !Get(v);
}

std::string Field::AsString() const {
  FieldValue v;
  if (!Get(v)) return {};
  switch (def_.kind) {
    case FieldKind::kString: case FieldKind::kMemo: return v.text;
    case FieldKind::kInteger: return std::to_string(v.integer);
    case FieldKind::kBoolean: return v.boolean ? "True" : "False";
    case FieldKind::kFloat: return ShortestText(v.number);
    case FieldKind::kDate: return v.text;
  }
  return {};
}

void Field::SetAsString(const std::string& text) {
  FieldValue v;
  const bool number = def_.kind == FieldKind::kInteger || def_.kind == FieldKind::kFloat;
  const bool blank = number ? Trim(text).empty() : text.empty();
  switch (def_.kind) {
    case FieldKind::kString: case FieldKind::kMemo: case FieldKind::kDate: v.text = text; break;
    case FieldKind::kInteger: case FieldKind::kFloat: {
      // Only a text that is one number whole: "1234,56" is refused, not
      // read as 1234 or 123456; the field keeps its value.
      double n = 0;
      if (blank) break;
      if (!NumberOfText(text, n))
        throw DataSetError("'" + text + "' is not a valid " +
                           (def_.kind == FieldKind::kFloat ? "floating point" : "integer") + " value");
      if (def_.kind == FieldKind::kFloat) {
        v.number = n;
      } else {
        if (n != std::floor(n) || n < INT32_MIN || n > INT32_MAX)
          throw DataSetError("'" + text + "' is not a valid integer value");
        v.integer = int32_t(n);
      }
      break;
    }
    case FieldKind::kBoolean: v.boolean = !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y'); break;
  }
  if (blank && def_.kind != FieldKind::kString) {
    Set(nullptr);
    return;
  }
  Set(&v);
}

int32_t Field::AsInteger() const {
  FieldValue v;
  if (!Get(v)) return 0;
  if (def_.kind == FieldKind::kFloat) return int32_t(std::llround(v.number));
  if (def_.kind == FieldKind::kString) return int32_t(std::strtol(v.text.c_str(), nullptr, 10));
  return v.integer;
}

void Field::SetAsInteger(int32_t n) {
  FieldValue v;
  v.integer = n;
  v.number = n;
  v.text = std::to_string(n);
  Set(&v);
}

double Field::AsFloat() const {
  FieldValue v;
  if (!Get(v)) return 0;
  if (def_.kind == FieldKind::kInteger) return v.integer;
  if (def_.kind == FieldKind::kString) return TextToDouble(v.text);
  return v.number;
}

void Field::SetAsFloat(double n) {
  FieldValue v;
  v.number = n;
  v.integer = int32_t(std::llround(n));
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
  Set(d == 0 ? nullptr : &v);
}

void Field::Clear() { Set(nullptr); }

// ---- DataSet

void DataSet::CheckActive() const {
  if (!Active()) throw DataSetError("Cannot perform this operation on a closed dataset");
}

void DataSet::CheckBrowse() {
  CheckActive();
  if (state_ == DataSetState::kEdit || state_ == DataSetState::kInsert) DoPost();
}

void DataSet::Open() {
  if (Active()) return;
  Fire(beforeOpen);
  OpenCursor();
  fields_.clear();
  for (const FieldDefEntry& d : fieldDefs_) fields_.push_back(std::make_unique<Field>(*this, d));
  active_.assign(BufferSize(), 0);
  state_ = DataSetState::kBrowse;
  InternalFirst();
  const GetResult r = GetRecord(active_, GetMode::kNext, true);
  bof_ = true;
  eof_ = r != GetResult::kOk;
  if (eof_) std::fill(active_.begin(), active_.end(), 0);
  Fire(afterOpen);
}

void DataSet::Close() {
  if (!Active()) return;
  Fire(beforeClose);
  if (state_ == DataSetState::kEdit || state_ == DataSetState::kInsert) InternalCancel();
  state_ = DataSetState::kInactive;
  CloseCursor();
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
  active_ = r == GetResult::kOk ? buf : std::vector<uint8_t>(BufferSize(), 0);
  DoAfterScroll();
}

void DataSet::Last() {
  CheckBrowse();
  Fire(beforeScroll);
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
  InternalSetToRecord(active_);
  std::vector<uint8_t> buf(BufferSize(), 0);
  if (GetRecord(buf, GetMode::kNext, true) == GetResult::kOk) {
    active_ = std::move(buf);
    bof_ = false;
  } else {
    eof_ = true;
  }
  DoAfterScroll();
}

void DataSet::Prior() {
  CheckBrowse();
  if (bof_) return;
  Fire(beforeScroll);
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

void DataSet::Resync() {
  std::vector<uint8_t> buf(BufferSize(), 0);
  GetResult r = GetRecord(buf, GetMode::kCurrent, false);
  if (r != GetResult::kOk) r = GetRecord(buf, GetMode::kPrior, false);
  if (r != GetResult::kOk) r = GetRecord(buf, GetMode::kNext, false);
  if (r == GetResult::kOk) {
    active_ = std::move(buf);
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
  if (!WithErrorEvent(onEditError, [this] { InternalEdit(); })) return;
  state_ = DataSetState::kEdit;
  Fire(afterEdit);
}

void DataSet::Append() {
  CheckBrowse();
  if (!CanModify()) throw DataSetError("Cannot modify a read-only dataset");
  Fire(beforeInsert);
  std::fill(active_.begin(), active_.end(), 0);
  InternalInitRecord(active_);
  state_ = DataSetState::kInsert;
  modified_ = false;
  DoOnNewRecord();
  Fire(afterInsert);
}

void DataSet::DoPost() {
  if (state_ != DataSetState::kEdit && state_ != DataSetState::kInsert) return;
  Fire(beforePost);
  if (!WithErrorEvent(onPostError, [this] { InternalPost(); })) return;
  state_ = DataSetState::kBrowse;
  modified_ = false;
  Resync();
  Fire(afterPost);
}

void DataSet::Cancel() {
  if (state_ != DataSetState::kEdit && state_ != DataSetState::kInsert) return;
  Fire(beforeCancel);
  InternalCancel();
  state_ = DataSetState::kBrowse;
  modified_ = false;
  Resync();
  DoAfterCancel();
}

void DataSet::Delete() {
  CheckActive();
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
      DataAction action = DataAction::kFail;
      if (event) event(*this, e, action);
      if (action == DataAction::kFail) throw;
      if (action == DataAction::kAbort) return false;
    }
  }
}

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
  Fire(beforeScroll);
  const bool found = DoLocate(keyFields, values, options);
  if (found) {
    Resync();
    DoAfterScroll();
  }
  return found;
}

std::vector<std::string> DataSet::Lookup(const std::string&, const std::vector<std::string>&, const std::string&) {
  return {};
}

}  // namespace dbase
