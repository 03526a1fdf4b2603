// Feeds component streams to the codec: a value (style collections) or a
// "TPF0" component, then the style readers, then a write and re-read that
// must give the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rvf/RVError.h"
#include "rvf/RVFComponentStream.h"
#include "rvf/RVStyle.h"

// Reads a component or a plain value from the input, writes it and reads it back, aborting when
// the second reading fails or the second writing differs. Input the first reader refuses ends the
// run quietly. A plain value also passes through the style readers, merging and style writers
// before its round trip.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.rfind("TPF0", 0) == 0) {
    rvf::CSReader r(bytes);
    rvf::CSComponent c;
    if (r.ReadRootComponent(c)) {
      rvf::CSWriter w;
      w.WriteSignature();
      w.WriteComponent(c);
      rvf::CSReader again(w.Bytes());
      rvf::CSComponent c2;
      if (!again.ReadRootComponent(c2)) std::abort();
      rvf::CSWriter w2;
      w2.WriteSignature();
      w2.WriteComponent(c2);
      // The two writings are compared with each other, not with the input, which may encode the
      // same content differently.
      if (w2.Bytes() != w.Bytes()) std::abort();
    }
    return 0;
  }
  rvf::CSReader r(bytes);
  rvf::CSValue v;
  if (!r.ReadValue(v)) return 0;
  int errors = 0;
  // The hook receives &errors as its context and counts there, so it needs no capture.
  auto hook = [](void* ctx) { ++*static_cast<int*>(ctx); };
  try {
    rvf::TFontInfos f;
    rvf::ReadFontInfos(v, f, hook, &errors);
    rvf::TParaInfos p;
    rvf::ReadParaInfos(v, p, hook, &errors);
    rvf::TRVListInfos l;
    rvf::ReadListInfos(v, l, hook, &errors);
    rvf::TRVStyle sheet;
    std::vector<int> map, pmap, lmap;
    // Text styles merge first because the paragraph merge below takes their index map. The low
    // bits of size vary the flag of each merge.
    rvf::MergeWithMapping(sheet.TextStyles, f, (size & 1) != 0, map);
    rvf::MergeWithMapping(sheet.ParaStyles, p, (size & 2) != 0, pmap, &map);
    rvf::MergeWithMapping(sheet.ListStyles, l, (size & 4) != 0, lmap);
    rvf::CSWriter w;
    rvf::WriteFontInfos(w, f);
    rvf::WriteParaInfos(w, p);
    rvf::WriteListInfos(w, l);
  } catch (const rvf::EReadError&) {
  }
  rvf::CSWriter w;
  w.WriteValue(v);
  rvf::CSReader again(w.Bytes());
  rvf::CSValue v2;
  if (!again.ReadValue(v2)) std::abort();
  rvf::CSWriter w2;
  w2.WriteValue(v2);
  if (w2.Bytes() != w.Bytes()) std::abort();
  return 0;
}
