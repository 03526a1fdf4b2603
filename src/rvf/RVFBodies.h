// Picture and component bodies as hexadecimal text, raw bytes or
// size-prefixed blocks. Pictures stay bytes with their class name; a
// component stream is parsed, never turned into a live object.
//
// Size-prefixed body:
//   OFFSET SIZE DESCRIPTION
//   0      4    N, little-endian: the length of the body alone
//   4      N    the body (picture file image, or a "TPF0" component stream)
#pragma once

#include <string>
#include <string_view>

#include "base/streams.h"
#include "rvf/RVFComponentStream.h"
#include "rvf/RVStyle.h"

namespace rvf {

std::string SaveGraphicToHex(const RVPicture& picture);
// The result is the decoding's; the bytes decoded so far are loaded anyway.
bool LoadGraphicFromHex(std::string_view hex, RVPicture& picture);
std::string SaveGraphicToBinary(const RVPicture& picture);
void LoadGraphicFromBinary(std::string_view bytes, RVPicture& picture);
// Writes a placeholder, the body, then patches the length in.
void SaveGraphicSized(base::Stream& s, const RVPicture& picture);
// False when the length is negative or runs past the stream.
bool LoadGraphicSized(base::Stream& s, RVPicture& picture);

std::string SaveComponentToHex(const CSComponent& component);
void SaveComponentSized(base::Stream& s, const CSComponent& component);
// True when the text decoded and the stream read as a component.
bool LoadComponentFromHex(std::string_view hex, CSComponent& component);
bool LoadComponentFromBinary(std::string_view bytes, CSComponent& component);

}  // namespace rvf
