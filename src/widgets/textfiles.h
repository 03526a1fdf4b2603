// The small text files the widgets keep in the data folder, as plain
// functions over their bytes (Windows-1252, lines ending in CR LF; read with
// CR LF or LF):
//
//   ".ckl" checklist      line 1 the title; then one item a line: a flag,
//                         ";", the text. Flag "1" is ticked, anything else
//                         not; only the first ";" separates, and a line
//                         without one is an unticked item of the whole line.
//   "quickform.txt"       seven lines, one per text-clip field; in lines 6
//                         and 7 (the two memos) every line break is stored
//                         as the byte 0xE7, so a memo stays one line.
//   text-input file       the reader's answer, framed by the author's texts
//                         before and after, added to the file or starting it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widgets {

// Files larger than this are not read into a window: no checklist or form of
// a reader comes near it, and a damaged or hostile one must not exhaust memory.
inline constexpr size_t kMaxWidgetFileBytes = 8u << 20;

// Reads a whole widget file; false when it is missing, unreadable or over
// the bound above.
bool ReadWidgetFile(const std::string& path, std::string& bytes);

// The lines of a text, as a string list reads them: CR LF or LF ends a line,
// and a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

struct CheckItem {
  bool ticked = false;
  std::string text;
  bool operator==(const CheckItem&) const = default;
};

struct CheckListFile {
  std::string title;
  std::vector<CheckItem> items;
};

// Nothing when the text has fewer than two lines: that is no list.
std::optional<CheckListFile> ParseCheckList(std::string_view bytes);
std::string FormatCheckList(const std::string& title, const std::vector<CheckItem>& items);
// What Print sends to the printer, line by line.
std::string CheckListPrintText(const std::string& title, const std::vector<CheckItem>& items);

inline constexpr int kQuickFields = 7;
using QuickForm = std::array<std::string, kQuickFields>;  // memos with CR LF line breaks

// Lines the file lacks stay empty.
QuickForm ParseQuickForm(std::string_view bytes);
std::string FormatQuickForm(const QuickForm& fields);

// "TEXTMEUSER=" fields: question, text before, text after, file name, colour
// word, then the options cut at ";": "BEFORE:YES", "AFTER:YES", "CLIP:YES",
// and the rest the file mode ("FILE:ADD" adds, anything else starts anew).
struct TextMeUserParam {
  std::string question, before, after, file, colour;
  bool writeBefore = false, writeAfter = false, clip = false, add = false;
};
TextMeUserParam CutTextMeUser(const std::string& param);
// The lines one answer adds to the file.
std::string TextMeUserLines(const TextMeUserParam& p, const std::string& text);

}  // namespace widgets
