// Playlist members of the audio playlists: one entry per line (CR LF or LF).
// An entry whose lower-cased text holds "http://" is a URL, streamed as it
// stands; any other entry names a book member by its bare file name (the
// part after the last path separator).
//
// Durations are read without playing: the member's bytes are decoded by
// libsndfile from memory, and the length in seconds is rounded to whole
// seconds, halves to even, and written as "%.2d:%.2d %.2d" (hours, minutes,
// seconds). A URL shows "N/A".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace media {

struct PlaylistEntry {
  std::string caption;  // the bare member name, or the URL as written
  bool url = false;
};

bool IsPlaylistUrl(std::string_view entry);
std::vector<PlaylistEntry> ParsePlaylist(std::string_view text);

// "00:03 25" for 205.4 s; negative, not-a-number and endless lengths count
// as 0.
std::string DurationText(double seconds);

// The length of an audio file held in memory, in seconds; nothing when
// libsndfile cannot read it.
std::optional<double> AudioSeconds(std::string_view bytes);

// The duration column of a member: its DurationText, or "00:00 00" when the
// member is missing or does not decode. "N/A" is kept for URLs.
inline constexpr const char* kUrlDuration = "N/A";
inline constexpr const char* kUnknownDuration = "00:00 00";

}  // namespace media
