// Picture and component bodies; layout in RVFBodies.h.
#include "rvf/RVFBodies.h"

#include "base/byteorder.h"
#include "rvf/RVFMisc.h"

namespace rvf {

std::string SaveGraphicToHex(const RVPicture& p) { return StringToHex(p.Data); }

// When decoding fails on text of even length, the data is replaced by what HexToString makes of
// it; with odd length the output of HexToBytes stays. The result is false in both cases.
bool LoadGraphicFromHex(std::string_view hex, RVPicture& p) {
  bool ok = HexToBytes(hex, p.Data);
  if (!ok && hex.size() % 2 == 0) p.Data = HexToString(hex);
  return ok;
}

std::string SaveGraphicToBinary(const RVPicture& p) { return p.Data; }
void LoadGraphicFromBinary(std::string_view bytes, RVPicture& p) { p.Data.assign(bytes); }

namespace {
// Needs a seekable stream. For a 10-byte body begun at position 100, end is 114 and the patched
// length is 114 - 100 - 4 = 10. The last seek returns to the end so later writes follow the body.
void WriteSized(base::Stream& s, std::string_view body) {
  int64_t at = s.Position();
  WriteInt32LE(s, 0);
  s.WriteAll(body);
  int64_t end = s.Position();
  s.SetPosition(at);
  WriteInt32LE(s, int32_t(end - at - 4));
  s.SetPosition(end);
}

std::string ComponentBytes(const CSComponent& c) {
  CSWriter w;
  w.WriteSignature();
  w.WriteComponent(c);
  return std::move(w.Bytes());
}
}  // namespace

void SaveGraphicSized(base::Stream& s, const RVPicture& p) { WriteSized(s, p.Data); }

// The length is checked against the remaining bytes before memory is reserved, and the picture
// changes only after the whole body has been read.
bool LoadGraphicSized(base::Stream& s, RVPicture& p) {
  unsigned char b[4];
  if (!s.ReadExact(b, 4)) return false;
  int32_t n = int32_t(base::Le32(b));
  if (n < 0 || n > s.Size() - s.Position()) return false;
  std::string data(size_t(n), '\0');
  if (!s.ReadExact(data.data(), data.size())) return false;
  p.Data = std::move(data);
  return true;
}

std::string SaveComponentToHex(const CSComponent& c) { return StringToHex(ComponentBytes(c)); }
void SaveComponentSized(base::Stream& s, const CSComponent& c) { WriteSized(s, ComponentBytes(c)); }

// Parses into a local component, so the caller's one keeps its contents on failure.
bool LoadComponentFromBinary(std::string_view bytes, CSComponent& c) {
  CSReader r(bytes);
  CSComponent read;
  if (!r.ReadRootComponent(read)) return false;
  c = std::move(read);
  return true;
}

bool LoadComponentFromHex(std::string_view hex, CSComponent& c) {
  std::string bytes;
  bool decoded = HexToBytes(hex, bytes);
  // The load stands first in the condition so that it runs even when decoding failed; the result
  // needs both.
  return LoadComponentFromBinary(bytes, c) && decoded;
}

}  // namespace rvf
