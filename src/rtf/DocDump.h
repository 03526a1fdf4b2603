// The listing of rvf/RVDump.h for any document the viewers read: RTF (known
// by its "{\rtf" signature) is read as the document popups read it, anything
// else as RVF.
#pragma once

#include <string>
#include <string_view>

namespace rtf {

std::string DumpRTF(std::string_view bytes);
std::string DumpDocument(std::string_view bytes);

}  // namespace rtf
