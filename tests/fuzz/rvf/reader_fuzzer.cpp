// Feeds RVF to the reader under varied settings. The first byte picks the
// settings; the rest is the document. Seeds: tests/rvf/fixtures compiled
// with rvf_fixture_compile (see README in this folder).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/streams.h"
#include "fuzz_settings.h"
#include "rvf/RVDump.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVItem.h"
#include "rvf/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  rvf::TRVStyle style;
  rvf::TCustomRichText rich(&style);
  rvffuzz::ApplySettings(pick, rich);
  if (pick & 0x80) {
    // Insert into a document that has items and a checkpoint after them.
    rvf::TCustomRVData& d = rich.RVData();
    d.AppendText("a", 0, {}, 0);
    d.AppendText("b", 1, {}, -1);
    d.AppendCheckpoint("end", false, {});
    base::MemoryStream m(bytes);
    rvf::TColor c = 0;
    d.InsertRVFAt(m, 1, c, &rich.Background, nullptr, false);
  } else {
    base::MemoryStream m(bytes);
    rich.LoadRVFStream(m);
  }
  rvf::TCustomRVData& d = rich.RVData();
  (void)rvf::DumpItems(d);
  for (int i = 0; i < d.CountItems(); ++i) {
    (void)d.ItemStyleNo(i);
    (void)d.ItemPageBreak(i);
    (void)d.TextOfItem8(i);
  }
  // Items write their own records; what they write must read again.
  base::MemoryStream out;
  rvf::WriteRVFTextLine(out, "-8 1 3");
  for (int i = 0; i < d.CountItems(); ++i)
    if (d.ItemObject(i)->StyleNo < 0)
      d.ItemObject(i)->WriteItemRecord(out, &d, false, 0, d.TextOfItem(i), "0", i);
  rvf::TCustomRichText again(&style);
  again.Options = rich.Options;
  out.SetPosition(0);
  again.LoadRVFStream(out);
  // The document writer's output must read again too.
  base::MemoryStream saved;
  rich.SaveRVFStream(saved, false);
  rvf::TCustomRichText third(&style);
  third.Options = rich.Options;
  saved.SetPosition(0);
  third.LoadRVFStream(saved);
  base::MemoryStream sized;
  d.WriteSizedRVF(sized);
  // A printed range picked from the input, through a second document that
  // shows the same items: what it writes must read again.
  if (d.CountItems() > 0) {
    struct Printing : rvf::TRVSharingRootData {
      using TRVSharingRootData::TRVSharingRootData;
      SaveRangeInfo range;
      SaveRangeInfo SaveRange(int scope) override { return scope == 2 ? range : TRVSharingRootData::SaveRange(scope); }
    } part(&rich);
    part.UseItemsOf(d);
    const int n = d.CountItems();
    const size_t h = std::hash<std::string>()(bytes);
    const int from = int(h % size_t(n)), to = from + int((h >> 16) % size_t(n - from));
    part.range = {from, int((h >> 8) % 7), to, int((h >> 24) % 7)};
    rvf::TRVLayoutInfo layout;
    base::MemoryStream printed;
    part.WriteRVF(printed, 2, &layout, nullptr, rvf::clNone);
    rvf::TCustomRichText fourth(&style);
    fourth.Options = rich.Options;
    printed.SetPosition(0);
    fourth.LoadRVFStream(printed);
  }
  d.JoinTextInRange(0, d.CountItems() - 1);
  return 0;
}
