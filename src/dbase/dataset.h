// A small dataset base: the state machine, one active record buffer,
// fields by name, record-number bookmarks and the events the widgets use.
// A descendant fetches and stores records through the Internal* hooks; no
// grid machinery (one buffer, no buffer ring).
//
// Browsing: First, Next, Prior, Last move the active record; Eof and Bof
// tell whether the last move hit an end (the active record then stays the
// last or first one). Edit and Append/Insert enter the edit states; Post
// stores, Cancel drops. Field values are read and written through Field.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dbase {

enum class DataSetState { kInactive, kBrowse, kEdit, kInsert, kSetKey, kCalcFields };
enum class FieldKind { kString, kDate, kFloat, kInteger, kLargeInt, kBoolean, kMemo };
enum class GetMode { kCurrent, kNext, kPrior };
enum class GetResult { kOk, kBof, kEof, kError };

class DataSetError : public std::runtime_error {
 public:
  explicit DataSetError(const std::string& text) : std::runtime_error(text) {}
};

class DataSet;

// A field's value in its native form: text, a date-time (days since
// 1899-12-30, 0 = none), a double, a whole number (int32 for kInteger,
// int64 for kLargeInt), a boolean or a memo block.
struct FieldValue {
  std::string text;
  double number = 0;
  int64_t integer = 0;
  bool boolean = false;
};

struct FieldDefEntry {
  std::string name;
  FieldKind kind = FieldKind::kString;
  int size = 0;
  int fieldNo = 0;
  int decimals = 0;  // kFloat: the decimals its text keeps
};

class Field {
 public:
  Field(DataSet& owner, const FieldDefEntry& def) : owner_(owner), def_(def) {}
  const std::string& FieldName() const { return def_.name; }
  FieldKind Kind() const { return def_.kind; }
  int FieldNo() const { return def_.fieldNo; }
  int Size() const { return def_.size; }
  bool IsNull() const;
  std::string AsString() const;
  void SetAsString(const std::string& text);
  // A value outside 32 bits is a range error, not a cut value.
  int32_t AsInteger() const;
  void SetAsInteger(int32_t v);
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t v);
  double AsFloat() const;
  void SetAsFloat(double v);
  bool AsBoolean() const;
  void SetAsBoolean(bool v);
  double AsDateTime() const;
  void SetAsDateTime(double v);
  void Clear();

 private:
  bool Get(FieldValue& v) const;
  void Set(const FieldValue* v);
  DataSet& owner_;
  FieldDefEntry def_;
};

using DataSetNotifyEvent = std::function<void(DataSet&)>;
// What a failed Edit, Post or Delete does after its error event: fail
// (the error goes on to the caller), abort (silently, the state unchanged)
// or retry the operation.
enum class DataAction { kFail, kAbort, kRetry };
using DataSetErrorEvent = std::function<void(DataSet&, const DataSetError&, DataAction&)>;

struct LocateOptions {
  bool caseInsensitive = false;
  bool partialKey = false;
};

class DataSet {
 public:
  virtual ~DataSet() = default;
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  std::string name;
  DataSetNotifyEvent beforeOpen, afterOpen, beforeClose, afterClose, beforeInsert, afterInsert, beforeEdit,
      afterEdit, beforePost, afterPost, beforeCancel, afterCancel, beforeDelete, afterDelete, beforeScroll,
      afterScroll, onNewRecord, onCalcFields;
  DataSetErrorEvent onEditError, onPostError, onDeleteError;

  void Open();
  void Close();
  bool Active() const { return state_ != DataSetState::kInactive; }
  void SetActive(bool on) { on ? Open() : Close(); }
  DataSetState State() const { return state_; }

  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return Active() && bof_ && eof_ && state_ != DataSetState::kInsert; }
  int32_t RecNo() const { return GetRecNo(); }
  void SetRecNo(int32_t n) { DoSetRecNo(n); }
  int32_t RecordCount() { return GetRecordCount(); }

  void Edit();
  void Append();
  void Insert() { Append(); }
  void Post() { DoPost(); }
  void Cancel();
  void Delete();
  bool Modified() const { return modified_; }

  int FieldCount() const { return int(fields_.size()); }
  Field& Fields(int i) { return *fields_.at(size_t(i)); }
  Field* FindField(const std::string& fieldName);
  // The platform's field-not-found error for an unknown name.
  Field& FieldByName(const std::string& fieldName);

  virtual bool Locate(const std::string& keyFields, const std::vector<std::string>& values, LocateOptions options);
  virtual std::vector<std::string> Lookup(const std::string& keyFields, const std::vector<std::string>& values,
                                          const std::string& resultFields);
  virtual bool CanModify() const { return true; }
  // From the current record (or the first / last one when restarting) to
  // the next or prior one; true, with the scroll events, when there is one.
  virtual bool FindRecord(bool restart, bool forward) = 0;

  // Field data through the active buffer (the Field class calls these).
  virtual bool GetFieldData(const Field& field, FieldValue& value) = 0;
  virtual void SetFieldData(const Field& field, const FieldValue* value) = 0;

 protected:
  DataSet() = default;
  // ---- Hooks for the record layer.
  virtual void OpenCursor() = 0;   // opens and fills the field definitions
  virtual void CloseCursor() = 0;
  virtual size_t BufferSize() const = 0;
  virtual GetResult GetRecord(std::vector<uint8_t>& buffer, GetMode mode, bool check) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalEdit() = 0;
  virtual void InternalInitRecord(std::vector<uint8_t>& buffer) = 0;
  virtual void InternalPost() = 0;
  virtual void InternalCancel() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalSetToRecord(const std::vector<uint8_t>& buffer) = 0;
  virtual int32_t GetRecNo() const = 0;
  virtual void DoSetRecNo(int32_t n) = 0;
  virtual int32_t GetRecordCount() = 0;
  virtual void DoOnNewRecord();
  virtual void DoAfterScroll();
  virtual void DoAfterCancel();
  virtual void DoPost();
  virtual bool DoLocate(const std::string& keyFields, const std::vector<std::string>& values,
                        LocateOptions options) = 0;

  // Re-reads the active record where the cursor is; an empty table empties
  // the buffer.
  void Resync();
  void SetState(DataSetState s) { state_ = s; }
  void Fire(const DataSetNotifyEvent& e) {
    if (e) e(*this);
  }
  void CheckBrowse();
  void CheckActive() const;
  // Runs `operation` until it succeeds or the error event does not ask for
  // a retry; false when the event aborted it.
  bool WithErrorEvent(const DataSetErrorEvent& event, const std::function<void()>& operation);

  std::vector<FieldDefEntry> fieldDefs_;
  std::vector<std::unique_ptr<Field>> fields_;
  std::vector<uint8_t> active_;
  bool bof_ = true, eof_ = true;
  bool modified_ = false;
  DataSetState state_ = DataSetState::kInactive;
};

}  // namespace dbase
