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
// its index, so the editing commands keep the tags up to date.
//
// A memo field takes 'NAME=text' as its text and 'NAME=@FILE' as the
// file's bytes, stored unchanged.
// An engine error prints its "Program halted." text on stderr and ends the
// tool with the error code.
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// True when the bytes look like text (no control bytes but tab, CR, LF).
bool IsText(const std::string& bytes) {
  for (char c : bytes) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && u != '\t' && u != '\r' && u != '\n') return false;
  }
  return true;
}

// A double as the platform prints it: the shortest text that reads back.
std::string FloatText(double v) {
  std::string s = ShortestText(v);
  if (s.find('e') != std::string::npos) {
    s = FixedText(v, 15);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

// A field's value as the dataset gives it as text.
std::string FieldValueText(Engine& e, int n) {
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
    case 'N': case 'F':
      if (f.decimals > 0) {
        double v;
        std::memcpy(&v, u, sizeof v);
        // Rounded to the field's decimals, as the dataset reads it.
        std::string t = FloatToStrDec(0, f.decimals, v, '.');
        return FloatText(TextToDouble(t));
      } else {
        int32_t v;
        std::memcpy(&v, u, sizeof v);
        return std::to_string(v);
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
        e.SetErrorCode(0);
        e.TakeErrorDetail();
        return "<error " + std::to_string(code) + ">";
      }
      if (!IsText(bytes)) return '<' + std::to_string(bytes.size()) + " bytes>";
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
      double v = 0;
      if (!Trim(text).empty() && !NumberOfText(text, v)) {
        e.SetError(106, "\"" + text + "\" is not a number for field " + f.name + " [SetField]");
        return false;
      }
      if (f.decimals > 0) {
        std::memcpy(u, &v, sizeof v);
      } else {
        int32_t i = static_cast<int32_t>(std::llround(v));
        std::memcpy(u, &i, sizeof i);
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
  e.Go(std::atoi(args[1].c_str()));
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

int Info(Engine& e) {
  const Table& t = e.Area()->table;
  std::printf("version=0x%02x records=%d header=%d reclen=%d\n", t.Version(), e.RecCount(), t.headerLength,
              t.recordLength);
  for (const auto& f : t.fields)
    std::printf("field %s %c %d %d\n", Utf8(f.name).c_str(), f.type, f.width, f.decimals);
  return 0;
}

int Dump(Engine& e) {
  const int fields = e.FieldCount();
  std::string out;
  const int32_t count = e.RecCount();
  for (int32_t n = 1; n <= count; ++n) {
    e.Go(n);
    if (e.ErrorCode() != 0) return e.ErrorCode();
    out += std::to_string(n) + "\t" + (e.FieldAddress(0)[0] ? "*" : " ");
    for (int i = 1; i <= fields; ++i) out += '\t' + FieldValueText(e, i);
    out += "\n";
    if (out.size() > 1 << 16) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int Create(Engine& e, std::vector<std::string> args) {
  if (!args.empty() && args[0].rfind("--memo-type=", 0) == 0) {
    e.settings.memoType = static_cast<uint8_t>(std::strtol(args[0].c_str() + 12, nullptr, 0));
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
    d.width = std::atoi(items[2].c_str());
    d.decimals = items.size() > 3 ? std::atoi(items[3].c_str()) : 0;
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

std::string ValueText(Engine& e, const Value& v) {
  switch (v.type) {
    case 'N': return FloatText(v.number);
    case 'D': return JulianToDateText(v.number);
    case 'L': return v.logical ? ".T." : ".F.";
    default: return Utf8(v.text);
  }
  (void)e;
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
  if (e.HasProductionIndex() && !ListTags(e, "").empty() && !SetIndexTo(e, "")) return e.ErrorCode() ? e.ErrorCode() : 1;
  int rc = 0;
  if (command == "index") {
    rc = Index(e, args);
  } else if (command == "order" || command == "seek") {
    if (args.size() < (command == "seek" ? 3u : 2u)) return Usage();
    if ((TagCount(e) == 0 && !SetIndexTo(e, "")) || !SetOrderToTag(e, args[1])) return e.ErrorCode() ? e.ErrorCode() : 1;
    // A damaged tag would give a short or wrong answer that looks right:
    // the whole index is checked against the table once, before any answer;
    // each seek after it is one walk from the root.
    const std::string problem = CheckIndexes(e);
    if (!problem.empty()) {
      std::cerr << "dbftool: the index of " << table << " is damaged (" << problem << ")\n";
      return err::kCorruptedIndex;
    }
    if (command == "seek") {
      std::string out;
      for (size_t i = 2; i < args.size(); ++i) {
        if (Find(e, base::Utf8ToCp1252(args[i]))) {
          out += std::to_string(e.RecNo()) + "\n";
          continue;
        }
        if (e.ErrorCode() != 0) return e.ErrorCode();
        out += "not found\n";
        rc = 1;
      }
      std::fwrite(out.data(), 1, out.size(), stdout);
    } else {
      std::string out;
      for (e.GoTop(); !e.dEOF() && e.ErrorCode() == 0; e.Skip(1)) out += std::to_string(e.RecNo()) + "\n";
      rc = e.ErrorCode();
      if (rc == 0) std::fwrite(out.data(), 1, out.size(), stdout);
    }
  } else if (command == "eval") {
    if (args.size() < 3) return Usage();
    e.Go(std::atoi(args[1].c_str()));
    if (e.ErrorCode() != 0) return e.ErrorCode();
    auto expr = AssignExpr(e, base::Utf8ToCp1252(args[2]));
    if (!expr) return e.ErrorCode() ? e.ErrorCode() : 1;
    const Value& v = Evaluate(e, *expr);
    std::printf("%s\n", ValueText(e, v).c_str());
    rc = e.ErrorCode();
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
    if (rc == 0) std::printf("%d\n", e.RecNo());
  } else if (command == "replace" || command == "delete") {
    if (args.size() < 2) return Usage();
    e.Go(std::atoi(args[1].c_str()));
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
    if (!e.LocateField(args[1], base::Utf8ToCp1252(args[2]), noCase, exact)) {
      if (e.ErrorCode() != 0) return e.ErrorCode();
      std::printf("not found\n");
      return 1;
    }
    std::printf("%d\n", e.RecNo());
  } else {
    return Usage();
  }
  e.Unlock();
  e.CloseArea();
  if (rc == 0 && e.ErrorCode() != 0) rc = e.ErrorCode();
  return gui.failed && rc == 0 ? 1 : rc;
}
