// A readable listing of a loaded document, one line per item, nested
// documents indented two spaces under their item:
//   result=<true|false> warnings=0x<hex>[ cut]
//   <index> style=<StyleNo> para=<ParaNo> <item class> text="<UTF-8>" tag="<tag>" [more]
// where [more] is, for labels: textstyle=<n> [protect] shows="<text>"; for sequences
// and notes: counter=<n> shows="<text>"; for list markers: list=<n>
// level=<n> counter=<n> shows="<display text>"; for tables: rows=<n>
// cols=<n>, then per cell "cell <row>,<col> span=<rows>x<cols>" with the
// cell's items indented two more spaces.
// "cut" says that documents nested deeper than reads go were left out.
// In text and tag, '"' and '\' are escaped with '\', bytes below 0x20 as \xNN.
#pragma once

#include <string>
#include <string_view>

#include "rvf/CRVData.h"

namespace rvf {

std::string DumpItems(TCustomRVData& doc, int indent = 0);
// Loads `bytes` as the program's document viewers do (every RVF option but
// style names, string tags) and lists the result.
std::string DumpRVF(std::string_view bytes);

}  // namespace rvf
