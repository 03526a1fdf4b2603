// The comment of a JPEG picture, read by walking its segments ourselves: the
// image decoder would re-encode the comment as text and lose bytes such as
// 0xE7, which the engine's action lines use as a separator.
//
// A JPEG file is a sequence of segments up to the start of scan:
//   OFFSET SIZE DESCRIPTION
//   0      2    FF D8 start of image
//   then per segment:
//   0      1+   FF (fill bytes FF may repeat)
//   1      1    marker: D0-D7 and 01 stand alone; DA starts the scan (stop);
//               FE is a comment
//   2      2    big-endian length, counting these two bytes
//   4      n-2  payload
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The payload of the first comment segment before the scan, byte for byte;
// nothing when there is none or the file is not a JPEG. Never reads past the
// end of `bytes`.
std::optional<std::string> FirstJpegComment(std::string_view bytes);

}  // namespace platform
