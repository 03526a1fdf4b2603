// Playlist lines and duration texts (see playlist.h).
#include "media/formats/playlist.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/filenames.h"
#include "base/strings.h"

namespace media {

bool IsPlaylistUrl(std::string_view entry) { return base::ContainsText(entry, "http://"); }

std::vector<PlaylistEntry> ParsePlaylist(std::string_view text) {
  std::vector<PlaylistEntry> rows;
  for (const std::string& line : base::SplitLines(text)) {
    PlaylistEntry e;
    e.url = IsPlaylistUrl(line);
    e.caption = e.url ? line : base::ExtractFileName(line);
    rows.push_back(std::move(e));
  }
  return rows;
}

std::string DurationText(double seconds) {
  // 100 years of seconds keeps the hours within an int.
  if (!(seconds > 0)) seconds = 0;
  // Infinity is caught here too; the cap comes out as "888888:53 20", since the width of two is a
  // minimum.
  if (seconds > 3.2e9) seconds = 3.2e9;
  long long s = std::llrint(std::nearbyint(seconds));  // the default mode rounds halves to even
  char out[48];
  std::snprintf(out, sizeof out, "%.2d:%.2d %.2d", static_cast<int>(s / 3600), static_cast<int>((s % 3600) / 60),
                static_cast<int>(s % 60));
  return out;
}

namespace {

// The state libsndfile hands back to each callback as `user`. The bytes are only viewed, so they
// must outlive the open handle; `pos` stays between 0 and their size.
struct MemoryFile {
  std::string_view bytes;
  sf_count_t pos = 0;
};

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? static_cast<sf_count_t>(m->bytes.size()) : 0;
  sf_count_t to = base + offset;
  // Landing exactly on the end is allowed, and a refused seek leaves `pos` as it was. In 100
  // bytes, SEEK_END with -10 gives 90.
  if (to < 0 || to > static_cast<sf_count_t>(m->bytes.size())) return -1;
  m->pos = to;
  return m->pos;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  sf_count_t left = static_cast<sf_count_t>(m->bytes.size()) - m->pos;
  // At 90 of 100 bytes, a request for 16 copies 10 and the next one returns 0, the end of the
  // data.
  if (count > left) count = left;
  if (count <= 0) return 0;
  std::memcpy(out, m->bytes.data() + m->pos, static_cast<size_t>(count));
  m->pos += count;
  return count;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

}  // namespace

std::optional<double> AudioSeconds(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  MemoryFile file{bytes, 0};
  // Positional, so the callbacks must keep the order of the struct's fields.
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  SF_INFO info{};
  // Opening fills `info` from the audio's headers, so the handle can be closed before the length
  // is worked out.
  SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (!f) return std::nullopt;
  sf_close(f);
  // Keeps the division from a zero rate; 441000 frames at 44100 give 10 seconds.
  if (info.samplerate <= 0 || info.frames < 0) return std::nullopt;
  return static_cast<double>(info.frames) / info.samplerate;
}

}  // namespace media
