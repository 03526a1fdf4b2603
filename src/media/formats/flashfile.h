// What the Flash preview plays, cut from its action parameter, and the
// video-sharing sites it knows.
//
// Parameter: mode, size, source and rest, the first three each ended by the
// byte 0xE7. Mode "0" takes the source from the book; anything else is a
// URL. The size is "<width>x<height>" (either letter case); a part that is
// not a number gives 425 (width) or 355 (height), and a size without "x"
// gives width 425 and is read whole as the height.
#pragma once

#include <string>
#include <string_view>

namespace media {

struct TFlashFile {
  std::string Mode;
  std::string Source;
  int Width = 425;
  int Height = 355;
  std::string Rest;

  bool FromBook() const { return Mode == "0"; }
};

TFlashFile ParseFlashFile(std::string_view param);

// The lower-cased extension of the source after every "/" is turned into
// "\" (".flv", ".swf", or "" when there is none).
std::string FlashKind(std::string_view source);

// A video-sharing site: the domain looked for in the lower-cased source, its
// fixed player size, and how its page address becomes a player address.
struct VideoSite {
  const char* domain;
  int width;
  int height;
  // The player page for a watch page; "" keeps the address as it is.
  std::string (*player)(std::string_view url);
};

// The six sites in the order they are tested; nullptr when none matches.
const VideoSite* FindVideoSite(std::string_view source);
const VideoSite* VideoSites(size_t& count);

}  // namespace media
