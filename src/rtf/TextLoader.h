// Plain text as the rich-text view loads ".txt" members: Windows-1252
// lines, each a paragraph of one 8-bit text item, all in one text style and
// one paragraph style. CR LF, a lone CR and a lone LF each end a line; a
// last line without an ending still counts, and an empty text is one empty
// paragraph.
#pragma once

#include <string_view>

#include "rvf/CRVData.h"

namespace rtf {

void LoadText(std::string_view bytes, rvf::TCustomRVData& doc, int styleNo = 0, int paraNo = 0);

}  // namespace rtf
