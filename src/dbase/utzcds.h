// TTzCDataSet: the record commands by field name and record number that
// the widgets call directly, next to the dataset's own browsing.
//
// Every command first selects the dataset's work area under its name; on
// a closed dataset that is engine error 1103 and the command does nothing.
// The commands write through the engine's user record buffer: SetField
// puts the value there at once; AppendRec / ReplaceRec store it (under the
// append lock / the record lock the caller holds), then the dataset leaves
// its edit state without posting and re-reads the current record.
#pragma once

#include "dbase/tzdataset.h"

namespace dbase {

class TTzCDataSet : public TTzDataSet {
 public:
  explicit TTzCDataSet(Engine& engine) : TTzDataSet(engine) {}

  bool readOnly = false;
  bool CanModify() const override { return !readOnly; }

  void ClearRecord();
  // Field names are cut to 10 characters; an unknown name throws
  // DataSetError (the field-not-found error).
  void SetField(const std::string& fieldName, const std::string& text);
  // dBASE form: numbers right-aligned to the width, "T"/"F", date text,
  // memo text, character fields padded with blanks to the width.
  std::string GetField(const std::string& fieldName);
  void AppendRec();
  void ReplaceRec();
  void DeleteRec();
  bool Pack();
  void Go(int32_t recNo);
  int32_t RecCount() { return RecordCount(); }
  void ShowFoundRecord();

 protected:
  void CursorMoved() override {}
  // True, with the engine error set, when the table must take no change
  // (its index could not be opened): `operation` names the refused command.
  virtual bool RefuseChange(const char* /*operation*/) { return false; }
};

}  // namespace dbase
