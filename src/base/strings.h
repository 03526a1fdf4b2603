// String-list semantics of the book's text members: lines, name=value lookup,
// trimming, and searching, all on Windows-1252 bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

using StringList = std::vector<std::string>;

// Lines end at CR, LF or CR LF. A text that ends with a line break has no
// empty last line after it; an empty text has no lines.
StringList SplitLines(std::string_view text);

// Lines joined with CR LF after every line, as a string list saves them.
std::string JoinLines(const StringList& lines);

// The value of the first line whose text before its first "=" equals `key`,
// ignoring letter case. The value is not trimmed; a missing key gives "".
std::string ValueOf(const StringList& lines, std::string_view key);

// Index of that line, or -1.
int IndexOfName(const StringList& lines, std::string_view key);

// Index of the first line equal to `text`, ignoring letter case, or -1.
int IndexOf(const StringList& lines, std::string_view text);

// Removes the characters at or below the blank from both ends.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// Position of `needle` in `haystack` counted from 1, 0 when absent.
size_t Pos(std::string_view needle, std::string_view haystack);

// Every occurrence of `from` replaced by `to`; with `ignoreCase` the search
// ignores letter case.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to,
                       bool ignoreCase = false);

bool ContainsText(std::string_view haystack, std::string_view needle);  // ignoring case
bool StartsWith(std::string_view text, std::string_view prefix);

}  // namespace base
