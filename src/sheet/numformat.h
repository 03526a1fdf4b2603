// Number formats: the codes a cell's style carries ("0.00", "#,##0",
// "0%", "d-mmm-yy", "h:mm AM/PM", "[Red]-#,##0.00", "@", ...) and the text a
// value shows through one. An empty code is "General": values show as
// DisplayText gives them.
//
// A code has up to four sections split by ";": positive (or all), negative
// (shown without its sign), zero, text. A section may start with a colour
// ("[Red]"), a condition ("[>=100]") and name a currency ("[$€-407]").
// Inside a section: 0 # ? digit places, "." decimals, "," thousands (or,
// right after the digits, a division by 1000), "%" hundredths, E+/E-
// exponents, "?/?" fractions; y m d h s AM/PM A/P [h] [m] [s] for dates and
// times (the value is a day count, 1 = 1 January 1900 as ".xls" files count,
// with their 29 February 1900); "text", \c literal; _c a space as wide as c;
// *c nothing; "@" the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/value.h"

namespace sheet {

// The code of a built-in format number of ".xls" files (0 to 49); "" for 0
// (General) and for numbers that have none.
std::string_view BuiltinFormat(int index);
// The built-in number whose code is `code`; -1 when none.
int BuiltinFormatIndex(std::string_view code);

struct ShownValue {
  std::string text;
  int32_t colour = -1;   // 0xRRGGBB from a [Colour] of the section; -1 none
  // The format cannot show the value (a day count outside the calendar, a
  // number no section takes): `text` is the overflow mark, "########",
  // which a grid widens or narrows to its cell.
  bool overflow = false;
};

// `date1904`: day 0 is 1 January 1904 (files saved on old Macs). Numbers
// that are not finite (only a damaged file holds them) show #NUM!.
ShownValue FormatValue(const Value& v, std::string_view code, bool date1904 = false);

// True when the code shows dates or times.
bool IsDateFormat(std::string_view code);

// The texts a number in General may take in a cell too narrow for all its
// digits, as spreadsheets show it there: rounded to fewer digits, in the
// scientific form ("1.2346E+12") where its whole part or its leading zeros
// would not fit; each with fewer digits than the one before. Where none
// fits, the cell shows the overflow mark.
std::vector<std::string> NarrowerGeneral(double x);

}  // namespace sheet
