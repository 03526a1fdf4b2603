/*
 * Translates between the form filler's snippets and the bytes of their file, and cuts the action's
 * section spec into file name and labels. SecFilePath gives the path that LoadSectionValues and
 * SaveSectionValues work on; these two wrap DecodeSec and EncodeSec with the file access.
 */
#include "web/logic/seccodec.h"

#include <fstream>

#include "base/filenames.h"
#include "base/savefile.h"
#include "base/streams.h"
#include "base/strings.h"

namespace web {
namespace {
constexpr char kBreak = '\xE7';
}

int Sections::Count() const {
  int n = 0;
  while (n < kSnippets && !labels[n].empty()) ++n;
  return n;
}

Sections DoSections(std::string_view spec) {
  Sections s;
  size_t sep = spec.find(kBreak);
  s.fileName = std::string(spec.substr(0, sep));
  if (sep == std::string_view::npos) return s;
  std::string_view rest = spec.substr(sep + 1);
  // An empty label keeps its slot: after the file name, two separators and then "b" give an empty
  // label 0 and "b" as label 1, and Count returns 0.
  for (int n = 0; n < kSnippets && !rest.empty(); ++n) {
    size_t end = rest.find(kBreak);
    s.labels[n] = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return s;
}

std::optional<std::string> SecFilePath(const std::string& dataFolder, std::string_view sectionName) {
  auto bare = base::SafeBareName(sectionName);
  if (!bare) return std::nullopt;
  std::string name = base::ChangeFileExt(*bare, ".sec");
  // The changed name is checked again, since it is this one that goes into the path.
  if (!base::SafeBareName(name)) return std::nullopt;
  return base::JoinPath(dataFolder, name);
}

std::string EncodeSec(const Snippets& values) {
  std::string out;
  for (const std::string& v : values) {
    // A lone CR or LF would end the line early and shift every later
    // snippet, so it is stored as a break too.
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') {
        out += kBreak;
        // Skips the LF, so that a CR LF pair is stored as one break and not two.
        ++i;
      } else if (v[i] == '\r' || v[i] == '\n') {
        out += kBreak;
      } else {
        out += v[i];
      }
    }
    // Empty snippets get their line too, which keeps line numbers and snippet numbers in step.
    out += "\r\n";
  }
  return out;
}

Snippets DecodeSec(std::string_view bytes) {
  Snippets values;
  base::StringList lines = base::SplitLines(bytes);
  for (size_t i = 0; i < lines.size() && i < values.size(); ++i)
    values[i] = base::ReplaceAll(lines[i], std::string(1, kBreak), "\r\n");
  return values;
}

Snippets LoadSectionValues(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string bytes(kMaxSecBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer makes the read fail at its end, but gcount still tells how many
  // bytes arrived.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return DecodeSec(bytes);
}

bool SaveSectionValues(const std::string& path, const Snippets& values) {
  return base::ReplaceWholeFile(path, EncodeSec(values));
}

}  // namespace web
