// Feeds RTF to the reader as the document popups load it, lists what was
// read, writes it as RVF and reads that again. Seeds: tests/rtf/fixtures.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/streams.h"
#include "rtf/RTFReader.h"
#include "rvf/RVDump.h"
#include "rvf/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  rvf::TRVStyle style;
  rvf::TCustomRichText rich(&style);
  rich.Options |= rvf::rvoTagsArePChars;
  rtf::LoadRTFStream(bytes, rich);
  rvf::TCustomRVData& d = rich.RVData();
  (void)rvf::DumpItems(d);
  for (int i = 0; i < d.CountItems(); ++i) {
    (void)d.ItemStyleNo(i);
    (void)d.ItemTagText(i);
  }
  // What the reader built must write and read back as RVF.
  base::MemoryStream saved;
  rich.SaveRVFStream(saved, false);
  rvf::TRVStyle again;
  rvf::TCustomRichText reread(&again);
  reread.Options = rich.Options;
  saved.SetPosition(0);
  reread.LoadRVFStream(saved);
  return 0;
}
