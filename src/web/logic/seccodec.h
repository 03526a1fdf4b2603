// The form filler's snippet file (".sec") in the data folder.
//
// Layout: text lines, each ending in CR LF; line i (1..20) holds snippet i.
// A line break inside a snippet is stored as the single byte 0xE7, and every
// byte 0xE7 read back becomes CR LF (so a snippet's own 0xE7 comes back as a
// line break). Lines after the 20th are ignored; missing ones leave the
// snippet empty.
//
// The labels come from the action: section file name, then up to 20 labels,
// all separated by 0xE7.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace web {

constexpr int kSnippets = 20;
using Snippets = std::array<std::string, kSnippets>;

// A file bigger than this is read only this far: 20 snippets of a form
// never need it, and a runaway file must not fill the memory.
constexpr size_t kMaxSecBytes = 1u << 20;

// The section spec cut into the file name (up to the first 0xE7) and the
// labels: each ends at the next 0xE7, a non-empty rest is the last one; at
// most 20 are taken.
struct Sections {
  std::string fileName;
  Snippets labels;
  // The labels in use: those before the first empty one.
  int Count() const;
};
Sections DoSections(std::string_view spec);

// Data-folder path of the ".sec" file for `sectionName` (extension replaced
// or added), or nothing when the name is not a bare file name.
std::optional<std::string> SecFilePath(const std::string& dataFolder, std::string_view sectionName);

std::string EncodeSec(const Snippets& values);
Snippets DecodeSec(std::string_view bytes);

// A missing or unreadable file gives empty snippets.
Snippets LoadSectionValues(const std::string& path);
// Written beside the target and renamed: the file is whole or unchanged.
bool SaveSectionValues(const std::string& path, const Snippets& values);

}  // namespace web
