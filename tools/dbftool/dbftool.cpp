// dbftool: a thin command-line wrapper over the dBASE engine, for tests and
// for people. Text goes out as UTF-8; the tables keep their code page.
//
//   dbftool info TABLE
//   dbftool dump TABLE
//   dbftool create [--memo-type=0xNN] TABLE 'NAME,TYPE,WIDTH,DEC' ...
//   dbftool append TABLE 'NAME=value' ...
//   dbftool replace TABLE RECNO 'NAME=value' ...
//   dbftool delete TABLE RECNO        (--recall to undelete)
//   dbftool pack TABLE
//   dbftool locate TABLE FIELD VALUE [nocase] [exact]
//   dbftool blob TABLE RECNO FIELD OUT   (a memo's raw bytes into OUT)
//   dbftool index TABLE 'NAME,DESC,UNIQUE,EXPR' ['FOR expr']   (DESC, UNIQUE: T or F)
//   dbftool order TABLE TAG             record numbers in the tag's order
//   dbftool seek TABLE TAG KEY...       per key the record found, or "not found"
//   dbftool eval TABLE RECNO EXPR       an expression's value
//
// A table whose header carries the production-index flag is opened with
// its index for the editing commands, which keep the tags up to date, and
// refuse with 221 when the index cannot be opened; order and seek need it
// too. seek reads only the nodes its walk meets; order checks the whole
// index against the table first.
//
// A memo field takes 'NAME=text' as its text and 'NAME=@FILE' as the
// file's bytes, stored unchanged. Numbers are written and shown in the
// engine's notation ("." before decimals) whatever the locale; a value too
// wide for its field is stored as asterisks and fails the command (201).
// An engine error prints its "Program halted." text on stderr and ends the
// tool with the error code (its low 8 bits); dump shows a memo it cannot
// read as "<error N>", goes on, and ends with that error.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <clocale>
#include <cstring>
#include <fstream>
#include <sstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/cp1252.h"
#include "dbase/dbf4.h"
#include "dbase/tzlock.h"
#include "dbase/tzndx.h"
#include "dbase/tzparser.h"
#include "dbase/tzutils.h"
#include "dbase/memo.h"
#include "base/oem437.h"

namespace {

using namespace dbase;

constexpr uint16_t kIndexNotOpen = 221;

class StderrGui : public EngineGui {
 public:
  void ShowHalt(const std::string& caption, const std::string& text) override {
    std::cerr << caption << "\n" << base::Cp1252ToUtf8(text) << "\n";
    failed = true;
  }
  void ShowNotice(const std::string& text) override { std::cerr << base::Cp1252ToUtf8(text) << "\n"; }
  bool failed = false;
};

int Usage() {
  std::cerr << "usage: dbftool info|dump|create|append|replace|delete|pack|locate|blob|index|order|seek|eval TABLE ...\n";
  return 2;
}

std::string Utf8(const std::string& ansi) { return base::Cp1252ToUtf8(ansi); }

// A record number or width given on the command line; 0 for no number
// (GO 0 then reports its error).
int32_t RecordNumber(const std::string& text) {
  int64_t n = 0;
  if (!WholeNumberOfText(text, n)) return 0;
  return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}
int SmallNumber(const std::string& text) { return int(std::clamp<int32_t>(RecordNumber(text), -1, 0xFFFF)); }

// True when the bytes look like text (no control bytes but tab, CR, LF).
bool IsText(const std::string& bytes) {
  for (char c : bytes) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && u != '\t' && u != '\r' && u != '\n') return false;
  }
  return true;
}

// "5.50" as "5.5", "3.00" as "3".
std::string WithoutTrailingZeros(std::string s) {
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// A double as the platform prints it: the shortest text that reads back.
std::string FloatText(double v) {
  std::string s = ShortestText(v);
  if (s.find('e') != std::string::npos) s = WithoutTrailingZeros(FixedText(v, 15));
  return s;
}

// A field's value as the dataset gives it as text. A memo that cannot be
// read shows "<error N>" in its place and leaves N in `failure` (the
// first one), so the dump goes on and still fails.
std::string FieldValueText(Engine& e, int n, uint16_t& failure) {
  const FieldInfo& f = e.Area()->table.fields[size_t(n - 1)];
  const uint8_t* u = e.FieldAddress(n);
  switch (f.type) {
    case 'C':
      return Utf8(RTrim(std::string(reinterpret_cast<const char*>(u + 1), u[0])));
    case 'D': {
      std::string text(reinterpret_cast<const char*>(u + 1), u[0]);
      double dt = e.dates.DateTextToDateTime(text, false);
      return dt == 0 ? std::string() : e.dates.DateTimeToDateText(dt);
    }
    case 'N': case 'F': {
      // A value that was too wide for its field is stored as asterisks:
      // shown as stored, not as the 0 it reads as.
      const std::string stored = Trim(std::string_view(e.Area()->table.record.data() + f.offset, f.width));
      if (!stored.empty() && stored.find_first_not_of('*') == std::string::npos) return stored;
      switch (f.Form()) {
        case NumberForm::kInt32: {
          int32_t v;
          std::memcpy(&v, u, sizeof v);
          return IntText(v);
        }
        case NumberForm::kInt64: {
          int64_t v;
          std::memcpy(&v, u, sizeof v);
          return IntText(v);
        }
        case NumberForm::kDouble: break;
      }
      double v;
      std::memcpy(&v, u, sizeof v);
      // The digits as stored where they read as the value (a double does
      // not have all 20 of them), else the value rounded to the field's
      // decimals as the dataset reads it; without the zeros that end the
      // decimals.
      double read = 0;
      if (NumberOfText(stored, read) && read == v && stored[0] != '+') return WithoutTrailingZeros(stored);
      return WithoutTrailingZeros(FixedText(v, f.decimals));
    }
    case 'L':
      return u[0] ? "True" : "False";
    case 'M': {
      int32_t block;
      std::memcpy(&block, u, sizeof block);
      std::string bytes;
      if (block == 0) return {};
      // A damaged memo is shown in its place; the dump goes on.
      const bool dispatch = e.SetDispatchErrors(false);
      const bool read = ReadMemoBytes(e, block, bytes);
      e.SetDispatchErrors(dispatch);
      if (!read) {
        const uint16_t code = e.ErrorCode();
        const std::string detail = e.TakeErrorDetail();
        e.SetErrorCode(0);
        if (failure == 0) {
          failure = code;
          std::cerr << "dbftool: record " << IntText(e.RecNo()) << ", field " << f.name << ": "
                    << ErrorCodeText(code) << " " << Utf8(detail) << "\n";
        }
        return "<error " + IntText(code) + ">";
      }
      if (!IsText(bytes)) return '<' + IntText(int64_t(bytes.size())) + " bytes>";
      // Memo text is OEM like the table; line breaks are shown as \n.
      std::string text = e.Area()->table.oem ? base::OemToAnsi(bytes) : bytes;
      std::string shown;
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
          shown += "\\n";
          if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
          shown += "\\n";
        } else {
          shown += text[i];
        }
      }
      return Utf8(shown);
    }
    default:
      return {};
  }
}

// Sets field `n` of the user buffer from text (UTF-8 in, table text out).
bool SetFieldText(Engine& e, int n, const std::string& utf8) {
  const FieldInfo& f = e.Area()->table.fields[size_t(n - 1)];
  uint8_t* u = e.FieldAddress(n);
  std::string text = base::Utf8ToCp1252(utf8);
  switch (f.type) {
    case 'C': {
      std::string v = text.substr(0, f.width);
      u[0] = static_cast<uint8_t>(v.size());
      std::memcpy(u + 1, v.data(), v.size());
      return true;
    }
    case 'D': {
      std::string date = text;
      if (date.empty()) date = e.dates.EmptyDatePicture();
      if (date.size() == 8 && date.find_first_not_of("0123456789") == std::string::npos)
        date = e.dates.StoredToText(date);
      if (!e.dates.ValidDate(date)) return false;
      date.resize(std::min<size_t>(date.size(), size_t(f.width) + 2));
      u[0] = static_cast<uint8_t>(date.size());
      std::memcpy(u + 1, date.data(), date.size());
      return true;
    }
    case 'N': case 'F': {
      // One number in the engine's notation, or nothing (a blank field);
      // "1234,56" is refused, not stored as 123456.
      const std::string t = Trim(text).empty() ? std::string("0") : Trim(text);
      double v = 0;
      if (!NumberOfText(t, v)) {
        e.SetError(106, "\"" + text + "\" is not a number for field " + f.name + " [SetField]");
        return false;
      }
      if (f.Form() == NumberForm::kDouble) {
        // The double keeps about 15 digits: a value it would change is
        // refused rather than stored changed.
        if (RoundedNumberText(t, f.decimals) != FixedText(v, f.decimals)) {
          e.SetError(err::kRangeCheck, "\"" + text + "\" has more digits than field " + f.name + " can keep [SetField]");
          return false;
        }
        std::memcpy(u, &v, sizeof v);
        return true;
      }
      // Whole numbers go from the digits, rounded as the field stores them;
      // one beyond the slot is held as its end, which no width of the
      // field takes, so the write stores asterisks and reports it.
      int64_t whole = 0;
      const std::string digits = RoundedNumberText(t, 0);
      if (!WholeNumberOfText(digits, whole)) whole = digits[0] == '-' ? INT64_MIN : INT64_MAX;
      if (f.Form() == NumberForm::kInt32) {
        const int32_t i = int32_t(std::clamp<int64_t>(whole, INT32_MIN, INT32_MAX));
        std::memcpy(u, &i, sizeof i);
      } else {
        std::memcpy(u, &whole, sizeof whole);
      }
      return true;
    }
    case 'L': {
      char c = text.empty() ? 'F' : text[0];
      u[0] = (c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == '1') ? 1 : 0;
      return true;
    }
    case 'M': {
      int32_t block;
      std::memcpy(&block, u, sizeof block);
      if (!utf8.empty() && utf8[0] == '@') {
        std::ifstream in(utf8.substr(1), std::ios::binary);
        if (!in) return false;
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string data = bytes.str();
        block = StoreBlob(e, block, data.data(), int64_t(data.size()));
        if (e.ErrorCode() != 0) return false;
      } else {
        if (e.Area()->table.oem) text = base::AnsiToOem(text);
        if (!WriteMemoText(e, block, text)) return false;
      }
      std::memcpy(u, &block, sizeof block);
      return true;
    }
    default:
      return false;
  }
}

// Writes the raw bytes of record `recNo`'s memo `field` to `out`.
int Blob(Engine& e, const std::vector<std::string>& args) {
  if (args.size() < 4) return Usage();
  e.Go(RecordNumber(args[1]));
  if (e.ErrorCode() != 0) return e.ErrorCode();
  const int n = e.FieldNo(args[2]);
  if (n == 0 || e.FieldType(n) != 'M') {
    std::cerr << "dbftool: " << args[2] << " is not a memo field\n";
    return 2;
  }
  int32_t block;
  std::memcpy(&block, e.FieldAddress(n), sizeof block);
  std::string bytes;
  if (!ReadMemoBytes(e, block, bytes)) return e.ErrorCode();
  std::ofstream out(args[3], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}

bool Assign(Engine& e, const std::vector<std::string>& pairs) {
  for (const auto& pair : pairs) {
    size_t eq = pair.find('=');
    int n = eq == std::string::npos ? 0 : e.FieldNo(pair.substr(0, eq));
    if (n == 0 || !SetFieldText(e, n, pair.substr(eq + 1))) {
      // An engine error has shown its own text.
      if (e.ErrorCode() == 0) std::cerr << "dbftool: cannot set " << pair << "\n";
      return false;
    }
  }
  return true;
}

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int Info(Engine& e) {
  const Table& t = e.Area()->table;
  static const char* hex = "0123456789abcdef";
  std::string out = std::string("version=0x") + hex[t.Version() >> 4] + hex[t.Version() & 15] +
                    " records=" + IntText(e.RecCount()) + " header=" + IntText(t.headerLength) +
                    " reclen=" + IntText(t.recordLength) + "\n";
  for (const auto& f : t.fields)
    out += "field " + Utf8(f.name) + " " + f.type + " " + IntText(f.width) + " " + IntText(f.decimals) + "\n";
  Print(out);
  return 0;
}

int Dump(Engine& e) {
  const int fields = e.FieldCount();
  std::string out;
  uint16_t failure = 0;
  const int32_t count = e.RecCount();
  for (int32_t n = 1; n <= count; ++n) {
    e.Go(n);
    if (e.ErrorCode() != 0) return e.ErrorCode();
    out += IntText(n) + "\t" + (e.FieldAddress(0)[0] ? "*" : " ");
    for (int i = 1; i <= fields; ++i) out += '\t' + FieldValueText(e, i, failure);
    out += "\n";
    if (out.size() > 1 << 16) {
      Print(out);
      out.clear();
    }
  }
  Print(out);
  return failure;
}

int Create(Engine& e, std::vector<std::string> args) {
  if (!args.empty() && args[0].rfind("--memo-type=", 0) == 0) {
    std::string_view type = std::string_view(args[0]).substr(12);
    int base = 10;
    if (type.size() > 2 && type[0] == '0' && (type[1] == 'x' || type[1] == 'X')) type.remove_prefix(2), base = 16;
    unsigned value = 0;
    auto r = std::from_chars(type.data(), type.data() + type.size(), value, base);
    if (r.ec != std::errc() || r.ptr != type.data() + type.size() || value > 0xFF) return Usage();
    e.settings.memoType = static_cast<uint8_t>(value);
    args.erase(args.begin());
  }
  if (args.size() < 2) return Usage();
  std::vector<FieldDef> defs;
  for (size_t i = 1; i < args.size(); ++i) {
    std::vector<std::string> items;
    std::string item;
    for (char c : args[i] + ",") {
      if (c == ',') items.push_back(Trim(item)), item.clear();
      else item += c;
    }
    if (items.size() < 3) return Usage();
    FieldDef d;
    d.name = items[0];
    d.type = items[1].empty() ? 'C' : items[1][0];
    d.width = SmallNumber(items[2]);
    d.decimals = items.size() > 3 ? SmallNumber(items[3]) : 0;
    defs.push_back(d);
  }
  return CreateDbf(e, args[0], defs) ? 0 : e.ErrorCode();
}

int Index(Engine& e, const std::vector<std::string>& args) {
  if (args.size() < 2) return Usage();
  std::vector<std::string> items;
  std::string item;
  int commas = 0;
  for (char c : args[1]) {
    if (c == ',' && commas < 3) {
      items.push_back(Trim(item)), item.clear(), ++commas;
    } else {
      item += c;
    }
  }
  items.push_back(Trim(item));
  if (items.size() < 4) return Usage();
  TagDefinition def;
  def.name = items[0];
  def.descending = UpperCaseText(items[1]) == "T";
  def.unique = UpperCaseText(items[2]) == "T";
  def.keyExpr = base::Utf8ToCp1252(items[3]);
  if (args.size() > 2) {
    std::string f = Trim(args[2]);
    if (UpperCaseText(f.substr(0, 4)) == "FOR ") f = Trim(f.substr(4));
    def.forExpr = base::Utf8ToCp1252(f);
  }
  // The file is built anew: keep the tags it has, the new one replacing a
  // tag of the same name.
  std::vector<TagDefinition> defs;
  const std::vector<std::string> listed = ListTags(e, "");
  for (size_t i = 0; i + 1 < listed.size(); i += 2) {
    std::vector<std::string> parts;
    std::string part;
    int n = 0;
    for (char c : listed[i]) {
      if (c == ',' && n < 3) parts.push_back(part), part.clear(), ++n;
      else part += c;
    }
    parts.push_back(part);
    if (parts.size() < 4 || UpperCaseText(parts[0]) == UpperCaseText(def.name)) continue;
    defs.push_back({parts[0], parts[3], listed[i + 1], parts[1] == "T", parts[2] == "T"});
  }
  defs.push_back(def);
  if (!MakeIndex(e, "", defs)) return e.ErrorCode() ? e.ErrorCode() : 1;
  return 0;
}

std::string ValueText(const Value& v) {
  switch (v.type) {
    case 'N': return FloatText(v.number);
    case 'D': return JulianToDateText(v.number);
    case 'L': return v.logical ? ".T." : ".F.";
    default: return Utf8(v.text);
  }
}

// The commands that change the table.
bool Edits(const std::string& command) {
  return command == "append" || command == "replace" || command == "delete" || command == "pack";
}

// A table whose header says it keeps an index takes no change without it:
// the change would be missing from the index that other programs read.
// The commands that read the index need it too; the others read records
// and leave the index alone. `index` builds it anew.
bool OpenIndexFirst(Engine& e, const std::string& command) {
  if (!e.HasProductionIndex() || !(Edits(command) || command == "order" || command == "seek")) return true;
  const bool dispatch = e.SetDispatchErrors(false);
  const bool opened = SetIndexTo(e, "");
  e.SetDispatchErrors(dispatch);
  if (opened) return true;
  const uint16_t code = e.ErrorCode() ? e.ErrorCode() : err::kCorruptedIndex;
  const std::string detail = e.TakeErrorDetail();
  const std::string index = ResolveIndexName(e, "");
  if (Edits(command)) {
    e.SetError(kIndexNotOpen, "The index " + index + " could not be opened (" + ErrorCodeText(code) +
                                  "); the table takes no changes until it is opened with its index [" + command + "]");
  } else {
    e.SetError(code, detail);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // As every program of this system does; the table texts must not notice.
  std::setlocale(LC_ALL, "");
  if (argc < 3) return Usage();
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  StderrGui gui;
  SystemClock clock;
  Engine e(gui, clock, Locale{"MM/dd/yyyy", '/', '.'});
  if (command == "create") return Create(e, args);
  std::string table = args[0];
  if (!e.Use(table)) return e.ErrorCode() ? e.ErrorCode() : 1;
  if (!OpenIndexFirst(e, command)) return e.ErrorCode();
  int rc = 0;
  if (command == "index") {
    rc = Index(e, args);
  } else if (command == "order" || command == "seek") {
    if (args.size() < (command == "seek" ? 3u : 2u)) return Usage();
    if ((TagCount(e) == 0 && !SetIndexTo(e, "")) || !SetOrderToTag(e, args[1])) return e.ErrorCode() ? e.ErrorCode() : 1;
    if (command == "seek") {
      // Each seek walks from the root and checks every node it reads (a
      // damaged one fails it with 222); nothing else of the index is read.
      std::string out;
      for (size_t i = 2; i < args.size(); ++i) {
        if (Find(e, base::Utf8ToCp1252(args[i]))) {
          out += IntText(e.RecNo()) + "\n";
          continue;
        }
        if (e.ErrorCode() != 0) return e.ErrorCode();
        out += "not found\n";
        rc = 1;
      }
      Print(out);
    } else {
      // A damaged tag would give a short or wrong order that looks right:
      // the whole index is checked against the table before the walk.
      const std::string problem = CheckIndexes(e);
      if (!problem.empty()) {
        std::cerr << "dbftool: the index of " << table << " is damaged (" << problem << ")\n";
        return err::kCorruptedIndex;
      }
      std::string out;
      for (e.GoTop(); !e.dEOF() && e.ErrorCode() == 0; e.Skip(1)) out += IntText(e.RecNo()) + "\n";
      rc = e.ErrorCode();
      if (rc == 0) Print(out);
    }
  } else if (command == "eval") {
    if (args.size() < 3) return Usage();
    e.Go(RecordNumber(args[1]));
    if (e.ErrorCode() != 0) return e.ErrorCode();
    auto expr = AssignExpr(e, base::Utf8ToCp1252(args[2]));
    if (!expr) return e.ErrorCode() ? e.ErrorCode() : 1;
    const Value& v = Evaluate(e, *expr);
    // A failed evaluation has no value to show (1/0 goes on with 1e250).
    if (e.ErrorCode() != 0) return e.ErrorCode();
    Print(ValueText(v) + "\n");
  } else if (command == "info") {
    rc = Info(e);
  } else if (command == "dump") {
    rc = Dump(e);
  } else if (command == "append") {
    if (!e.ALock()) {
      std::cerr << "dbftool: the table is locked for appending\n";
      return 3;
    }
    e.ClearRecord();
    if (!Assign(e, std::vector<std::string>(args.begin() + 1, args.end()))) return e.ErrorCode() ? e.ErrorCode() : 2;
    e.Append();
    rc = e.ErrorCode();
    if (rc == 0) Print(IntText(e.RecNo()) + "\n");
  } else if (command == "replace" || command == "delete") {
    if (args.size() < 2) return Usage();
    e.Go(RecordNumber(args[1]));
    if (e.ErrorCode() != 0) return e.ErrorCode();
    if (!e.RLock()) {
      std::cerr << "dbftool: record " << args[1] << " is locked\n";
      return 3;
    }
    if (command == "replace") {
      if (!Assign(e, std::vector<std::string>(args.begin() + 2, args.end()))) return e.ErrorCode() ? e.ErrorCode() : 2;
      e.Replace();
    } else if (args.size() > 2 && args[2] == "--recall") {
      e.RecallRec();
    } else {
      e.DeleteRec();
    }
    rc = e.ErrorCode();
  } else if (command == "pack") {
    if (!e.Pack()) {
      // Only a sharing or lock conflict points at another program; a damaged
      // table or memo file says what is wrong with it.
      const uint16_t code = e.ErrorCode();
      const bool shared = code == 0 || code == err::kSharingViolation || code == err::kLockViolation || code == 225;
      std::cerr << "dbftool: cannot pack " << table << " ("
                << (shared ? std::string("is another program using it?") : ErrorMessage(code)) << ")\n";
      return code ? code : 3;
    }
  } else if (command == "blob") {
    rc = Blob(e, args);
  } else if (command == "locate") {
    if (args.size() < 3) return Usage();
    bool noCase = false, exact = false;
    for (size_t i = 3; i < args.size(); ++i) {
      noCase |= args[i] == "nocase";
      exact |= args[i] == "exact";
    }
    std::string value = base::Utf8ToCp1252(args[2]);
    // A date may be given as it is stored (YYYYMMDD).
    const int field = e.FieldNo(args[1]);
    if (field > 0 && e.FieldType(field) == 'D' && value.size() == 8 &&
        value.find_first_not_of("0123456789") == std::string::npos)
      value = e.dates.StoredToText(value);
    if (!e.LocateField(args[1], value, noCase, exact)) {
      if (e.ErrorCode() != 0) return e.ErrorCode();
      Print("not found\n");
      return 1;
    }
    Print(IntText(e.RecNo()) + "\n");
  } else {
    return Usage();
  }
  e.Unlock();
  e.CloseArea();
  if (rc == 0 && e.ErrorCode() != 0) rc = e.ErrorCode();
  return gui.failed && rc == 0 ? 1 : rc;
}
