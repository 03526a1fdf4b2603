// TTzPrimDataset: the dataset base's record hooks in terms of record-cursor
// operations (Tzi*) that answer numeric codes.
//
// Record buffer:
//   OFFSET           SIZE  DESCRIPTION
//   0                R     record data: deleted byte, then one slot per field
//   R                6     record info: 0-3 record number (int32), 4 unused,
//                          5 bookmark flag
//   R + 6            4     bookmark: the record number
// where R = TziGetRecordSize. Codes: 0 success, 1401 open failed, 1402 at
// the beginning, 1403 at the end, 1404 no file name, others engine codes.
#pragma once

#include "dbase/dataset.h"

namespace dbase {

namespace dscode {
constexpr int kOk = 0;
constexpr int kOpenFailed = 1401;
constexpr int kAtBegin = 1402;
constexpr int kAtEnd = 1403;
constexpr int kNoFileName = 1404;
}  // namespace dscode

class TTzPrimDataset : public DataSet {
 public:
  bool GetFieldData(const Field& field, FieldValue& value) override;
  void SetFieldData(const Field& field, const FieldValue* value) override;
  bool IsCursorOpen() const { return cursorOpen_; }
  // -1, 0 or 1; an absent bookmark is 0.
  int CompareBookmarks(const int32_t* a, const int32_t* b);
  bool BookmarkValid(int32_t bookmark);
  bool FindRecord(bool restart, bool forward) override;
  // The current record's data into `buffer`; false on an empty dataset or
  // when the active buffer holds no record read from the table.
  bool GetCurrentRecord(std::vector<uint8_t>& buffer);
  std::vector<std::string> Lookup(const std::string& keyFields, const std::vector<std::string>& values,
                                  const std::string& resultFields) override;

 protected:
  // ---- The record-cursor operations.
  virtual std::string TziGetErrorText(int code) { return std::to_string(code); }
  virtual bool TziIsEmpty() { return IsEmpty(); }
  virtual int TziSetToBegin() = 0;
  virtual int TziSetToEnd() = 0;
  virtual int TziOpen() = 0;
  virtual int TziClose() = 0;
  virtual int32_t TziGetRecordCount() = 0;
  virtual int TziForceReread() = 0;
  virtual int TziAppendRecord(std::vector<uint8_t>& buffer) = 0;
  virtual int TziInsertRecord(std::vector<uint8_t>& buffer) = 0;
  virtual int TziDeleteRecord() = 0;
  virtual int TziInitRecord(std::vector<uint8_t>& buffer) = 0;
  virtual int TziReplaceRecord(std::vector<uint8_t>& buffer) = 0;
  virtual int TziGetRecordSize() = 0;
  virtual int TziGetCursorKind() { return 2; }
  virtual int TziGetRecord(std::vector<uint8_t>* buffer, int32_t& recNo) = 0;
  virtual int TziGetNextRecord(std::vector<uint8_t>* buffer, int32_t& recNo) = 0;
  virtual int TziGetPriorRecord(std::vector<uint8_t>* buffer, int32_t& recNo) = 0;
  virtual int TziGetFieldData(const Field& field, const std::vector<uint8_t>& buffer, bool& blank,
                              FieldValue& value) = 0;
  virtual int TziSetFieldData(const Field& field, std::vector<uint8_t>& buffer, const FieldValue* value) = 0;
  virtual int TziSetRecNo(int32_t n) = 0;
  virtual bool TziLocate(const std::string& fields, const std::vector<std::string>& values, LocateOptions o) = 0;
  virtual bool TziLookup(const std::string& fields, const std::vector<std::string>& values,
                         std::vector<std::string>& result, const std::string& resultFields) = 0;
  virtual int TziGotoBookmark(int32_t bookmark) = 0;
  virtual int TziSetToBookmark(int32_t& bookmark) = 0;

  // 0 passes; the dataset codes and engine codes become DataSetError.
  void CheckError(int code);
  virtual void InternalInitFieldDefs() = 0;
  int32_t RecordNumberOf(const std::vector<uint8_t>& buffer) const;

  // ---- DataSet hooks.
  void OpenCursor() override;
  void CloseCursor() override;
  size_t BufferSize() const override { return size_t(recordSize_) + 10; }
  GetResult GetRecord(std::vector<uint8_t>& buffer, GetMode mode, bool check) override;
  void InternalFirst() override { CheckError(TziSetToBegin()); }
  void InternalLast() override { CheckError(TziSetToEnd()); }
  void InternalEdit() override;
  void InternalInitRecord(std::vector<uint8_t>& buffer) override;
  void InternalPost() override;
  void InternalCancel() override {}
  void InternalDelete() override { CheckError(TziDeleteRecord()); }
  void InternalSetToRecord(const std::vector<uint8_t>& buffer) override;
  int32_t GetRecNo() const override;
  void DoSetRecNo(int32_t n) override;
  int32_t GetRecordCount() override;
  void DoOnNewRecord() override;
  bool DoLocate(const std::string& keyFields, const std::vector<std::string>& values, LocateOptions o) override {
    return TziLocate(keyFields, values, o);
  }

  int recordSize_ = 0;
  bool cursorOpen_ = false;
};

}  // namespace dbase
