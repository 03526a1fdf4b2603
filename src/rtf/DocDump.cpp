// Listing documents of either kind.
#include "rtf/DocDump.h"

#include <cstdio>

#include "rtf/RTFReader.h"
#include "rvf/RVDump.h"
#include "rvf/RichText.h"

namespace rtf {

std::string DumpRTF(std::string_view bytes) {
  rvf::TRVStyle style;
  // The style sheet is declared first because the control keeps working on it and must be
  // destroyed before it.
  rvf::TCustomRichText rich(&style);
  rich.Options |= rvf::rvoTagsArePChars;
  uint32_t warnings = 0;
  bool ok = LoadRTFStream(bytes, rich, &warnings);
  char head[64];
  // The heading shows at least two hex digits: warning bits of 5 print as "0x05".
  std::snprintf(head, sizeof head, "result=%s warnings=0x%02X\n", ok ? "true" : "false", unsigned(warnings));
  return head + rvf::DumpItems(rich.RVData());
}

std::string DumpDocument(std::string_view bytes) {
  return LooksLikeRTF(bytes) ? DumpRTF(bytes) : rvf::DumpRVF(bytes);
}

}  // namespace rtf
