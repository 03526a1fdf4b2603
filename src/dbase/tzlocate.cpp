// LOCATE and CONTINUE (a sequential search by one field) and raw field
// access by record number, Peek and Poke, which bypass the record buffers.
#include <algorithm>

#include "base/cp1252.h"
#include "base/oem437.h"
#include "dbase/engine.h"
#include "dbase/memo.h"
#include "dbase/tzutils.h"

namespace dbase {

int Engine::Locate(const std::string& command) {
  std::string text = base::UpperCase(Trim(command));
  if (text.empty()) {
    SetError(err::kInvalidParameter, "No field name specified [Locate/Count/Sum]");
    return 0;
  }
  const std::string original = text;
  searchCaseSensitive_ = !RemoveKeyword(" NOCASE", text);
  text = " " + text;  // the options are found after a blank
  searchExact_ = RemoveKeyword(" EXACT", text);
  text = " " + text;
  searchContained_ = RemoveKeyword(" CONTAINED", text);
  int field = FieldNo(text);
  if (field == 0) {
    SetError(err::kInvalidParameter, "Unrecognized field name [Locate/Count/Sum(" + original + ")]");
    return 0;
  }
  return field;
}

void Engine::LocateScan(int32_t first, int field) {
  if (CheckInUse("Locate/Count/Sum")) return;
  WorkArea& a = *Area();
  if (field < 1 || field > static_cast<int>(a.table.fields.size())) {
    SetError(err::kInvalidParameter, "Unrecognized field name [Locate/Count/Sum(" + std::to_string(field) + ")]");
    return;
  }
  // The field text is compared as stored: the search text (given in ANSI)
  // and its letter case go into the table's code page, so an OEM table
  // finds the names it shows.
  const bool oem = a.table.oem;
  if (first == 1) {
    if (!searchExact_) searchText_ = RTrim(searchText_);
    if (oem) searchText_ = base::AnsiToOem(searchText_);
    if (!searchCaseSensitive_) searchText_ = UpperCaseIn(searchText_, oem);
    searchField_ = field;
  }
  const FieldInfo& f = a.table.fields[size_t(field - 1)];
  const int32_t count = RecCount();
  for (int32_t n = std::max<int32_t>(first, 1); n <= count; ++n) {
    std::string text = Peek(field, n);
    bool match = false;
    if (f.type == 'M') {
      match = MemoContains(*this, searchText_, text, searchCaseSensitive_);
    } else {
      if (!searchExact_ && !searchContained_ && text.size() > searchText_.size()) text.resize(searchText_.size());
      if (!searchCaseSensitive_) text = UpperCaseIn(text, oem);
      match = searchContained_ ? text.find(searchText_) != std::string::npos : text == searchText_;
    }
    if (match) {
      Go(n);
      return;
    }
  }
  GoBottom();
  if (a.table.recordCount > 0) Skip(1);
  searchField_ = 0;
}

void Engine::Continue() {
  if (searchField_ == 0) {
    SetError(err::kInvalidParameter, "Call to CONTINUE not preceeded by call to LOCATE. [Continue]");
    return;
  }
  LocateScan(RecNo() + 1, searchField_);
}

bool Engine::LocateField(const std::string& name, const std::string& value, bool noCase, bool exact) {
  std::string n = Trim(name);
  n = n.substr(0, n.find(' '));
  if (n.empty()) return false;
  // Dates, numbers and logicals are searched for as the whole stored text
  // of their value (a prefix of "        " would be every date).
  const int found = FieldNo(n);
  const char type = found > 0 ? Area()->table.fields[size_t(found - 1)].type : 'C';
  const bool typed = type != 'C' && type != 'M';
  std::string command = n + (noCase ? " NOCASE" : "") + (exact || typed ? " EXACT" : "");
  searchText_.clear();
  int field = Locate(command);
  if (field == 0) return false;
  const FieldInfo& f = Area()->table.fields[size_t(field - 1)];
  switch (f.type) {
    case 'D': {
      // An empty value looks for the empty date.
      searchText_ = Trim(value).empty() ? std::string(8, ' ') : dates.DtosOf(value);
      searchText_.resize(8, ' ');
      break;
    }
    case 'N': case 'F': {
      // The text the field holds for that value, rounded as it is stored.
      std::string t = value;
      NormalizeNumberText(t, settings.decimalSeparator);
      searchText_ = RoundedNumberText(t.empty() || t == "-" ? "0" : t, f.decimals);
      if (searchText_.size() < f.width) searchText_.insert(0, f.width - searchText_.size(), ' ');
      break;
    }
    case 'L': {
      // "T", ".T.", "Y", "true", "1"; the dots of ".T." are no part of it.
      const std::string t = Trim(value);
      const char c = t.empty() ? 'F' : t[0] == '.' && t.size() > 1 ? t[1] : t[0];
      searchText_ = (c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == '1') ? 'T' : 'F';
      break;
    }
    default:
      searchText_ = value;
  }
  LocateScan(1, field);
  while (errorCode_ == 0 && !dEOF() && !IsVisible()) Continue();
  return !dEOF();
}

bool Engine::LocateFields(const std::string& list, const std::vector<std::string>& values, bool noCase, bool stay,
                          bool exact) {
  const int32_t former = RecNo();
  bool found = false;
  if (list.find(';') == std::string::npos) {
    found = LocateField(list, values.empty() ? std::string() : values[0], noCase, exact);
  } else {
    size_t start = 0, i = 0;
    while (!found && start <= list.size()) {
      size_t end = list.find(';', start);
      std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      found = LocateField(name, i < values.size() ? values[i] : std::string(), noCase, exact);
      if (end == std::string::npos) break;
      start = end + 1;
      ++i;
    }
  }
  if (!(stay && found)) GoIfValid(former);
  return found;
}

std::string Engine::Peek(int field, int32_t recNo) {
  WorkArea* a = Area();
  if (!a || !a->table.file) return {};
  const Table& t = a->table;
  if (recNo <= 0 || field < 0 || field > static_cast<int>(t.fields.size()) || recNo > t.recordCount) return {};
  const int offset = field == 0 ? 0 : t.fields[size_t(field - 1)].offset;
  const int width = field == 0 ? 1 : t.fields[size_t(field - 1)].width;
  std::string bytes(size_t(width), '\0');
  size_t got = 0;
  uint16_t code = t.file->ReadAt(t.RecordOffset(recNo) + offset, bytes.data(), bytes.size(), got);
  if (code != 0) {
    // The platform raised its I/O exception here; the engine's callers see
    // an empty text and the code.
    errorCode_ = code;
    return {};
  }
  bytes.resize(got);
  return bytes;
}

void Engine::Poke(const std::string& text, int field, int32_t recNo) {
  if (CheckInUse("Poke")) return;
  WorkArea& a = *Area();
  Table& t = a.table;
  std::string detail = "[Poke(" + text + "," + std::to_string(field) + "," + std::to_string(recNo) + ")]";
  if (detail.size() > 100) detail.resize(100);
  const bool allowed = !settings.network || a.exclusive ||
                       (a.lockState == LockState::kRecords && IsLocked(recNo));
  if (!allowed) {
    SetError(err::kRecordNotLocked, "Record not locked " + detail);
    return;
  }
  if (recNo <= 0 || field < 0 || field > static_cast<int>(t.fields.size()) || recNo > t.recordCount) return;
  const int offset = field == 0 ? 0 : t.fields[size_t(field - 1)].offset;
  const size_t width = field == 0 ? 1 : t.fields[size_t(field - 1)].width;
  const size_t n = std::min(text.size(), width);
  if (n == 0) return;
  t.window.Clear();
  uint16_t code = t.file->WriteAt(t.RecordOffset(recNo) + offset, text.data(), n);
  if (code != 0) SetError(err::kDiskWrite, detail);
}

}  // namespace dbase
