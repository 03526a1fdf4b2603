/*
 * Turns the widgets' files and one action parameter into structures and back, without touching a
 * window. ReadWidgetFile brings in the bytes, SplitLines cuts them, and the parse functions give
 * each line its meaning; the format functions build the whole new content for the caller to write.
 * The parsers accept LF as well as CR LF, but what is formatted for a file ends its lines in CR
 * LF.
 */
#include "widgets/textfiles.h"

#include "base/cutting.h"
#include "base/streams.h"
#include "base/strings.h"

namespace widgets {

namespace {

constexpr char kMemoBreak = '\xE7';

// Only a full CR LF pair is replaced, so a memo must come with such breaks: "a", CR LF, "b"
// becomes three bytes on one line.
std::string MemoToLine(const std::string& memo) { return base::ReplaceAll(memo, "\r\n", std::string(1, kMemoBreak)); }
std::string LineToMemo(const std::string& line) { return base::ReplaceAll(line, std::string(1, kMemoBreak), "\r\n"); }

}  // namespace

bool ReadWidgetFile(const std::string& path, std::string& bytes) {
  base::FileStream in(path, base::FileStream::Mode::Read);
  if (!in.IsOpen()) return false;
  int64_t size = in.Size();
  // The size is checked before the buffer grows, so an oversized file costs no memory.
  if (size < 0 || static_cast<uint64_t>(size) > kMaxWidgetFileBytes) return false;
  bytes.resize(static_cast<size_t>(size));
  // On a short read the buffer already has its full size, so callers must not use it after false.
  return in.ReadExact(bytes.data(), bytes.size());
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    // A CR is dropped only when it belongs to this line; the start test keeps an empty line from
    // looking at the byte before it. "a", CR LF, LF, "b" gives "a", "" and "b".
    size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
    lines.emplace_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

std::optional<CheckListFile> ParseCheckList(std::string_view bytes) {
  std::vector<std::string> lines = SplitLines(bytes);
  if (lines.size() < 2) return std::nullopt;
  CheckListFile list;
  list.title = lines[0];
  list.items.reserve(lines.size() - 1);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    size_t semi = line.find(';');
    if (semi == std::string::npos) {
      list.items.push_back({false, line});
    } else {
      // The whole flag must equal "1": "1;a;b" is ticked with text "a;b", while "10;x" is not
      // ticked.
      list.items.push_back({line.compare(0, semi, "1") == 0, line.substr(semi + 1)});
    }
  }
  return list;
}

std::string FormatCheckList(const std::string& title, const std::vector<CheckItem>& items) {
  std::string out = title + "\r\n";
  for (const CheckItem& item : items) out += (item.ticked ? "1;" : "0;") + item.text + "\r\n";
  return out;
}

std::string CheckListPrintText(const std::string& title, const std::vector<CheckItem>& items) {
  std::string out = "\n\n  " + title + "\n\n";
  for (const CheckItem& item : items) out += std::string("  ") + (item.ticked ? "(X)" : "( )") + item.text + "\n";
  return out;
}

QuickForm ParseQuickForm(std::string_view bytes) {
  QuickForm fields;
  std::vector<std::string> lines = SplitLines(bytes);
  // Stops at the shorter of the two, so lines past the seventh are ignored.
  for (size_t i = 0; i < fields.size() && i < lines.size(); ++i) fields[i] = i >= 5 ? LineToMemo(lines[i]) : lines[i];
  return fields;
}

std::string FormatQuickForm(const QuickForm& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) out += (i >= 5 ? MemoToLine(fields[i]) : fields[i]) + "\r\n";
  // Empty fields still write their line, since a field is known only by its line number.
  return out;
}

TextMeUserParam CutTextMeUser(const std::string& param) {
  TextMeUserParam p;
  std::string rest = param;
  p.question = base::TakeField(rest);
  p.before = base::TakeField(rest);
  p.after = base::TakeField(rest);
  p.file = base::TakeField(rest);
  p.colour = base::TakeField(rest);
  // Options count by position, not by name: "BEFORE:YES;;CLIP:YES;FILE:ADD" sets all but the
  // second, and "CLIP:YES" in first place would set nothing.
  p.writeBefore = base::TakeField(rest, ';') == "BEFORE:YES";
  p.writeAfter = base::TakeField(rest, ';') == "AFTER:YES";
  p.clip = base::TakeField(rest, ';') == "CLIP:YES";
  p.add = rest == "FILE:ADD";
  return p;
}

std::string TextMeUserLines(const TextMeUserParam& p, const std::string& text) {
  std::string out;
  if (p.writeBefore && !p.before.empty()) out += p.before + "\r\n";
  // The answer's line is written even when it is empty; the framing texts need both their option
  // and some content.
  out += text + "\r\n";
  if (p.writeAfter && !p.after.empty()) out += p.after + "\r\n";
  return out;
}

}  // namespace widgets
