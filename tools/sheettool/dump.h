// The text form of a workbook that `sheettool dump` prints; tests compare it.
//
//   sheet <n> "<name>"                       n counts from 1
//   <A1> <n|s|b|e> <value>[ formula="<text>"][ font="<name>" size=<points>[ bold][ italic][ underline][ strike]][ colour=<n>]
//   merge <A1:B2>
// Numbers as "%.15g"; text in double quotes with \" and \\; a font is
// printed when it differs from Arial 10 plain; colour is the palette place.
#pragma once

#include <string>

#include "sheet/workbook.h"

namespace sheettool {

std::string Dump(const sheet::Workbook& wb);

}  // namespace sheettool
