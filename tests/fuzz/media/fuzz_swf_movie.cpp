// A Flash movie from arbitrary bytes: the frame-size rectangle (plain,
// zlib or LZMA), its accessors and the root timeline walk; and the same
// bytes as a playlist, a Flash preview parameter and an audio member.
#include <cstddef>
#include <cstdint>
#include <string>

#include "media/formats/flashfile.h"
#include "media/formats/playlist.h"
#include "media/formats/swfheader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string bits;
  media::HeaderBits(bytes, bits);
  media::MovieWidth(bits);
  media::MovieHeight(bits);
  media::ReadTimeline(bytes);
  for (const auto& e : media::ParsePlaylist(bytes)) media::IsPlaylistUrl(e.caption);
  media::TFlashFile f = media::ParseFlashFile(bytes);
  media::FlashKind(f.Source);
  if (const media::VideoSite* s = media::FindVideoSite(bytes)) s->player(bytes);
  media::AudioSeconds(bytes);
  return 0;
}
