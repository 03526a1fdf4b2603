// The built-in functions of BIFF8 files by number, for formulas this engine
// keeps without evaluating (biff8.h): those it calculates (functions.h) and
// the others, which only files name. Private to the ".xls" reader and writer.
#pragma once

#include <string_view>

namespace sheet::biff {

// The function's name; "" for numbers no function has.
std::string_view FileFunctionName(int index);
// The arguments a function takes when its token stores no count (0x21);
// below 0 when that is not known (functions always stored with a count, and
// macro-sheet functions).
int FileFunctionFixedArgs(int index);

}  // namespace sheet::biff
