// The listing of rvf/RVDump.h for any document the viewers read: RTF (known
// by its "{\rtf" signature) is read as the document popups read it, anything
// else as RVF. The warnings of an RTF listing are the RTF reader's
// (TRTFReadWarning bits, rtf/RTFReader.h), those of an RVF listing the RVF
// reader's.
#pragma once

#include <string>
#include <string_view>

namespace rtf {

std::string DumpRTF(std::string_view bytes);
std::string DumpDocument(std::string_view bytes);

}  // namespace rtf
