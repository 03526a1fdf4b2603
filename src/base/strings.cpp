/*
 * Helpers for byte strings: cutting text into lines and back, name=value lookup, trimming,
 * searching and replacing. The functions are free and share no state; SplitLines makes the lists
 * that the lookups scan and JoinLines writes out. Case-blind work goes through SameText and
 * UpperCase, and ReplaceAll counts on the latter keeping every byte at its position.
 */
#include "base/strings.h"

#include "base/cp1252.h"

namespace base {

StringList SplitLines(std::string_view text) {
  StringList lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // Steps over the CR so that CR LF is one break; otherwise "a\r\nb" would give an empty line
      // between "a" and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinLines(const StringList& lines) {
  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// Lines without "=" are passed over even when they equal the key. The name is not trimmed, so "a
// =1" does not answer to "a".
int IndexOfName(const StringList& lines, std::string_view key) {
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t eq = lines[i].find('=');
    if (eq == std::string::npos) continue;
    if (SameText(std::string_view(lines[i]).substr(0, eq), key)) return static_cast<int>(i);
  }
  return -1;
}

std::string ValueOf(const StringList& lines, std::string_view key) {
  int i = IndexOfName(lines, key);
  if (i < 0) return {};
  const std::string& l = lines[i];
  // The find cannot fail, since IndexOfName returns only lines holding "="; "a=b=c" gives "b=c".
  return l.substr(l.find('=') + 1);
}

int IndexOf(const StringList& lines, std::string_view text) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (SameText(lines[i], text)) return static_cast<int>(i);
  return -1;
}

// The unsigned cast keeps bytes from 0x80 up from comparing as negative and being trimmed.
std::string TrimLeft(std::string_view text) {
  size_t b = 0;
  while (b < text.size() && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
  size_t e = text.size();
  while (e > 0 && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(0, e));
}

std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

size_t Pos(std::string_view needle, std::string_view haystack) {
  if (needle.empty()) return 0;
  size_t p = haystack.find(needle);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to,
                       bool ignoreCase) {
  // An empty pattern would match at the same place forever.
  if (from.empty()) return std::string(text);
  std::string hay = ignoreCase ? UpperCase(text) : std::string(text);
  std::string pat = ignoreCase ? UpperCase(from) : std::string(from);
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t p = hay.find(pat, start);
    if (p == std::string::npos) break;
    out.append(text.substr(start, p - start));
    out.append(to);
    // Goes on behind the match in the original text, so inserted text is not searched again: "aaa"
    // with "aa" to "b" gives "ba".
    start = p + from.size();
  }
  out.append(text.substr(start));
  return out;
}

bool ContainsText(std::string_view haystack, std::string_view needle) {
  return UpperCase(haystack).find(UpperCase(needle)) != std::string::npos;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the text's end, so a text shorter than the prefix compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace base
