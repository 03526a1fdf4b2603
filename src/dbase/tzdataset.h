// TTzDataSet: the record-cursor operations on one work area of the engine,
// the table's field list, the record-data slots and the value conversions,
// and the creation of a missing table from DbfFields lines.
//
// DbfFields line: "name, type, width, decimals" (blanks around items
// ignored; type X skips the line). Record-data slots after the deleted
// byte, in field order (numbers as the engine's user buffer holds them,
// NumberFormOf in tzdbflow.h):
//   TYPE              SLOT                                FIELD KIND
//   C                 width + 1: length byte, characters  string
//   D                 8: date-time double (0 = no date)    date
//   N, F with dec.    8: double                            float
//   N, F without,
//     width 1-9       4: int32                             integer
//     width 10-18     8: int64                             large integer
//     width 19-       8: double                            float
//   L                 2: boolean in the first byte         boolean
//   M                 4: the memo's first block            memo
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbase/engine.h"
#include "dbase/tzprimds.h"

namespace dbase {

enum class TTzTableLanguage { tlOem, tlAnsi };

// One field of the open table as the dataset sees it.
struct TDTField {
  std::string name;
  char type = 'C';
  uint16_t width = 0;
  uint16_t decimals = 0;
  uint16_t offset = 0;      // in the engine's user record buffer
  uint16_t slot = 0;        // in the dataset's record data
  uint16_t SlotSize() const;
  NumberForm Form() const { return NumberFormOf(width, decimals); }
};

// The field list of an open table over the area's user record buffer.
class TDbfFieldProps {
 public:
  TDbfFieldProps(Engine& engine);
  int Count() const { return int(fields_.size()); }
  const TDTField& Item(int n) const { return fields_.at(size_t(n - 1)); }
  uint8_t* Address(int n) const { return n == 0 ? user_ : user_ + fields_.at(size_t(n - 1)).offset; }
  int RecordSize() const;  // 1 + the slot sizes

 private:
  uint8_t* user_ = nullptr;
  std::vector<TDTField> fields_;
};

// A field line's parse; false for a skipped line. Throws DataSetError
// (the range error) for an empty type or a width or decimals outside 0..255.
bool ParseDbfFieldLine(const std::string& line, FieldDef& def);
// Applies the correction rules; true when something changed.
bool NormalizeFieldDef(FieldDef& def);

class TTzDataSet : public TTzPrimDataset {
 public:
  explicit TTzDataSet(Engine& engine) : engine_(engine) {}
  ~TTzDataSet() override;

  // ---- Table properties.
  std::vector<std::string> dbfFields;
  const std::string& DbfFileName() const { return dbfFileName_; }
  // Trimmed; "DBF" added to a name without extension (a final point stays).
  virtual void SetDbfFileName(const std::string& name);
  bool HideDeletedRecs() const { return hideDeleted_; }
  void SetHideDeletedRecs(bool on);
  bool showProgress = true;
  TTzTableLanguage tableLanguage = TTzTableLanguage::tlOem;
  DataSetNotifyEvent beforeRestore, afterRestore;

  Engine& GetEngine() { return engine_; }
  int WorkArea() const { return area_; }
  const TDbfFieldProps* FieldProps() const { return props_.get(); }

  // Selects the dataset's work area; 1103 (and false) when it is closed.
  bool SelectWorkArea(const std::string& operation);
  // Creates the table from dbfFields; true when it (and its memo file) exist.
  bool CreateTableFromDbfFields();
  void RefreshAfterCommand();

  // Every record-cursor operation works on the open table (no cached copy).
  virtual bool IsLiveTable() const { return true; }
 protected:
  // ---- Abstract here, filled by the file dataset.
  virtual bool OpenTable(const std::string& fileName) = 0;
  virtual void s_AppendWithLock() = 0;
  virtual void s_DeleteWithLock() = 0;
  virtual void s_RestoreWithLock() = 0;
  virtual void s_ReplaceWithLock() = 0;
  virtual void TableChanged() {}
  virtual void ResetCursorState() {}
  virtual void CursorMoved();

  // ---- Record-cursor operations on the work area.
  std::string TziGetErrorText(int code) override;
  bool TziIsEmpty() override;
  int TziSetToBegin() override;
  int TziSetToEnd() override;
  int TziOpen() override;
  int TziClose() override;
  int32_t TziGetRecordCount() override;
  int TziForceReread() override;
  int TziAppendRecord(std::vector<uint8_t>& buffer) override;
  int TziInsertRecord(std::vector<uint8_t>& buffer) override { return TziAppendRecord(buffer); }
  int TziDeleteRecord() override;
  int TziInitRecord(std::vector<uint8_t>& buffer) override;
  int TziReplaceRecord(std::vector<uint8_t>& buffer) override;
  int TziGetRecordSize() override;
  int TziGetRecord(std::vector<uint8_t>* buffer, int32_t& recNo) override;
  int TziGetNextRecord(std::vector<uint8_t>* buffer, int32_t& recNo) override;
  int TziGetPriorRecord(std::vector<uint8_t>* buffer, int32_t& recNo) override;
  int TziGetFieldData(const Field& field, const std::vector<uint8_t>& buffer, bool& blank,
                      FieldValue& value) override;
  int TziSetFieldData(const Field& field, std::vector<uint8_t>& buffer, const FieldValue* value) override;
  int TziSetRecNo(int32_t n) override { return SafeGo(n); }
  bool TziLocate(const std::string& fields, const std::vector<std::string>& values, LocateOptions o) override;
  bool TziLookup(const std::string& fields, const std::vector<std::string>& values, std::vector<std::string>& result,
                 const std::string& resultFields) override;
  int TziGotoBookmark(int32_t bookmark) override { return SafeGo(bookmark); }
  int TziSetToBookmark(int32_t& bookmark) override;
  void InternalInitFieldDefs() override;
  void InternalCancel() override { std::fill(active_.begin(), active_.end(), 0); }
  void DoPost() override;
  void DoAfterScroll() override;
  void DoAfterCancel() override;

  int SafeGo(int32_t n);
  std::vector<std::string> PaddedValues(const std::string& fields, const std::vector<std::string>& values);
  void SyncCursor() { InternalSetToRecord(active_); }
  void BeginFieldWrite();
  void EndFieldWrite();
  // The engine's user record buffer into record data, and back (field 0:
  // every field).
  void RecordToBuffer(std::vector<uint8_t>& data);
  void BufferToRecord(const std::vector<uint8_t>& data, int field = 0);
  // The memo text of a block, ANSI for an OEM table.
  std::string MemoText(int32_t block);
  bool OpenWorkArea();
  void CloseWorkArea();

  Engine& engine_;
  std::string dbfFileName_;
  bool hideDeleted_ = false;
  int area_ = 0;
  bool atBegin_ = false, atEnd_ = false;
  std::unique_ptr<TDbfFieldProps> props_;
};

}  // namespace dbase
