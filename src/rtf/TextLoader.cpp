// Plain text into the document model.
#include "rtf/TextLoader.h"

#include <string>

#include "rvf/RVItem.h"

namespace rtf {

using namespace rvf;

void LoadText(std::string_view bytes, TCustomRVData& doc, int styleNo, int paraNo) {
  const bool strings = doc.TagsArePChars();
  auto add = [&](std::string_view line) {
    std::string text(line);
    // A zero byte would end the item's text early where it is written.
    TCustomRVData::MaskZeroBytes(text);
    doc.AppendText8(std::move(text), styleNo, strings ? RVTag::NoString() : RVTag::Integer(0), paraNo);
  };
  size_t start = 0, i = 0;
  bool any = false;
  while (i < bytes.size()) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      add(bytes.substr(start, i - start));
      any = true;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      start = ++i;
      continue;
    }
    ++i;
  }
  if (start < bytes.size() || !any) add(bytes.substr(start));
}

}  // namespace rtf
