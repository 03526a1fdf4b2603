// The text form of a workbook that `sheettool dump` prints; tests compare it.
//
//   sheet <n> "<name>"                       n counts from 1
//   <A1> <n|s|b|e> <value>[ formula="<text>"][ font="<name>" size=<points>[ bold][ italic][ underline][ strike]][ colour=<n>][ fill=<p>/<c>/<c>]
//   <A1> blank fill=<p>/<c>/<c>             an empty cell shown only for its fill
//   merge <A1:B2>
// Numbers as "%.15g"; text in double quotes with \" and \\; a font is
// printed when it differs from Arial 10 plain; colour is the palette place;
// a fill is its pattern, its colour and the colour behind it as files
// number them (workbook.h, Fill).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "sheet/workbook.h"

namespace sheettool {

std::string Dump(const sheet::Workbook& wb);
// The same in pieces, each handed to `write` as it is made.
void Dump(const sheet::Workbook& wb, const std::function<void(std::string_view)>& write);

}  // namespace sheettool
