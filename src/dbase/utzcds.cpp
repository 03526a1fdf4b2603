// Record commands by name and number.
#include "dbase/utzcds.h"

#include "dbase/tzutils.h"

namespace dbase {

// Runs record commands on the engine and then brings the dataset back in step with it. Commands
// that change the table must pass SelectWorkArea and RefuseChange before the engine acts, then
// call TableChanged before RefreshAfterCommand. SetField and GetField work on a single field
// instead and go through its Field object.
void TTzCDataSet::ClearRecord() {
  if (!SelectWorkArea("ClearRecord")) return;
  BeginFieldWrite();
  engine_.ClearRecord();
  EndFieldWrite();
}

void TTzCDataSet::SetField(const std::string& fieldName, const std::string& text) {
  Field& f = FieldByName(fieldName.substr(0, 10));
  // In any other state Edit() has to run before the field takes a value.
  if (state_ != DataSetState::kEdit && state_ != DataSetState::kInsert && state_ != DataSetState::kSetKey) Edit();
  f.SetAsString(text);
}

std::string TTzCDataSet::GetField(const std::string& fieldName) {
  Field& f = FieldByName(fieldName.substr(0, 10));
  const TDTField& d = props_->Item(f.FieldNo());
  FieldValue v;
  bool blank = true;
  TziGetFieldData(f, active_, blank, v);
  switch (d.type) {
    case 'N': case 'F':
      // The number form decides which member of v is read: number for doubles, integer otherwise.
      if (d.Form() == NumberForm::kDouble) return FixedText(v.number, d.decimals, d.width);
      return IntText(v.integer, d.width);
    case 'L': return v.boolean ? "T" : "F";
    case 'D': {
      // A text of any other length is shown as the empty date picture.
      if (v.text.size() != 8 && v.text.size() != 10) return engine_.dates.EmptyDatePicture();
      return v.text;
    }
    case 'M': return v.text;
    default: {
      std::string text = v.text;
      if (text.size() < d.width) text.append(d.width - text.size(), ' ');
      return text;
    }
  }
}

void TTzCDataSet::AppendRec() {
  if (!SelectWorkArea("AppendRec") || RefuseChange("AppendRec")) return;
  engine_.Append();
  engine_.EnsureVisible();
  TableChanged();
  RefreshAfterCommand();
}

void TTzCDataSet::ReplaceRec() {
  if (!SelectWorkArea("ReplaceRec") || RefuseChange("ReplaceRec")) return;
  engine_.Replace();
  engine_.EnsureVisible();
  TableChanged();
  RefreshAfterCommand();
}

void TTzCDataSet::DeleteRec() {
  if (!SelectWorkArea("DeleteRec") || RefuseChange("DeleteRec")) return;
  // The engine's delete takes no record number, so the cursor is synchronised first.
  SyncCursor();
  engine_.DeleteRec();
  engine_.EnsureVisible();
  TableChanged();
  RefreshAfterCommand();
}

bool TTzCDataSet::Pack() {
  if (!SelectWorkArea("Pack") || RefuseChange("Pack")) return false;
  const bool result = engine_.Pack();
  TableChanged();
  RefreshAfterCommand();
  return result;
}

void TTzCDataSet::Go(int32_t recNo) {
  if (!SelectWorkArea("Go")) return;
  engine_.Go(recNo);
  // The old boundary flags no longer apply after a jump, so they are cleared before the refresh.
  atBegin_ = atEnd_ = false;
  RefreshAfterCommand();
}

void TTzCDataSet::ShowFoundRecord() {
  // At the engine's end of file there is no record to show, so the dataset moves to the last one.
  if (engine_.dEOF()) Last();
  else RefreshAfterCommand();
}

}  // namespace dbase
