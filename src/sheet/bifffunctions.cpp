// The built-in functions of BIFF8 files by their number that this engine
// does not calculate: the name a kept formula shows for one, and how many
// arguments the token that stores no count (0x21) takes. The functions it
// calculates are in functions.cpp's table alone (FindFunction), asked first.
#include "sheet/bifffunctions.h"

#include <array>

#include "sheet/formula.h"

namespace sheet::biff {

namespace {

// Arguments of the fixed form; kVar for functions always stored with their
// count (0x22), kUnknown for macro-sheet functions no worksheet stores.
constexpr int kVar = -1, kUnknown = -2;

// The names view string literals, so what FileFunctionName hands out from here stays valid for the
// whole run.
struct Entry {
  int index;
  std::string_view name;
  int fixedArgs;
};

// Rows may stand in any order, as ByIndex places each by its number, but a number may appear only
// once: of two equal ones the later would silently win. Row 61 says that MIRR without a stored
// count has three arguments, row 49 that LINEST's count is in the token, and row 53 gives GOTO a
// name to show but no count.
constexpr Entry kEntries[] = {
    {40, "DCOUNT", 3}, {41, "DSUM", 3}, {42, "DAVERAGE", 3}, {43, "DMIN", 3}, {44, "DMAX", 3}, {45, "DSTDEV", 3},
    {47, "DVAR", 3}, {49, "LINEST", kVar}, {50, "TREND", kVar}, {51, "LOGEST", kVar}, {52, "GROWTH", kVar},
    {53, "GOTO", kUnknown}, {54, "HALT", kUnknown}, {55, "RETURN", kUnknown}, {61, "MIRR", 3}, {75, "AREAS", 1},
    {79, "ABSREF", kUnknown}, {80, "RELREF", kUnknown}, {81, "ARGUMENT", kUnknown}, {83, "TRANSPOSE", 1},
    {84, "ERROR", kUnknown}, {85, "STEP", kUnknown}, {87, "ECHO", kUnknown}, {88, "SET.NAME", kUnknown},
    {89, "CALLER", kUnknown}, {90, "DEREF", kUnknown}, {91, "WINDOWS", kUnknown}, {92, "SERIES", kUnknown},
    {93, "DOCUMENTS", kUnknown}, {94, "ACTIVE.CELL", kUnknown}, {95, "SELECTION", kUnknown}, {96, "RESULT", kUnknown},
    {103, "LINKS", kUnknown}, {104, "INPUT", kUnknown}, {106, "GET.FORMULA", kUnknown}, {107, "GET.NAME", kUnknown},
    {108, "SET.VALUE", kUnknown}, {110, "EXEC", kUnknown}, {122, "NAMES", kUnknown}, {123, "DIRECTORY", kUnknown},
    {125, "CELL", kVar}, {132, "FOPEN", kUnknown}, {133, "FCLOSE", kUnknown}, {134, "FSIZE", kUnknown},
    {135, "FREADLN", kUnknown}, {136, "FREAD", kUnknown}, {137, "FWRITELN", kUnknown}, {138, "FWRITE", kUnknown},
    {139, "FPOS", kUnknown}, {142, "SLN", 3}, {143, "SYD", 4}, {144, "DDB", kVar}, {145, "GET.DEF", kUnknown},
    {146, "REFTEXT", kUnknown}, {147, "TEXTREF", kUnknown}, {149, "REGISTER", kUnknown}, {150, "CALL", kVar},
    {151, "ADD.BAR", kUnknown}, {152, "ADD.MENU", kUnknown}, {153, "ADD.COMMAND", kUnknown},
    {154, "ENABLE.COMMAND", kUnknown}, {155, "CHECK.COMMAND", kUnknown}, {156, "RENAME.COMMAND", kUnknown},
    {157, "SHOW.BAR", kUnknown}, {158, "DELETE.MENU", kUnknown}, {159, "DELETE.COMMAND", kUnknown},
    {160, "GET.CHART.ITEM", kUnknown}, {161, "DIALOG.BOX", kUnknown}, {162, "CLEAN", 1}, {163, "MDETERM", 1},
    {164, "MINVERSE", 1}, {165, "MMULT", 2}, {166, "FILES", kUnknown}, {167, "IPMT", kVar}, {168, "PPMT", kVar},
    {170, "CANCEL.KEY", kUnknown}, {171, "FOR", kUnknown}, {172, "WHILE", kUnknown}, {173, "BREAK", kUnknown},
    {174, "NEXT", kUnknown}, {175, "INITIATE", kUnknown}, {176, "REQUEST", kUnknown}, {177, "POKE", kUnknown},
    {178, "EXECUTE", kUnknown}, {179, "TERMINATE", kUnknown}, {180, "RESTART", kUnknown}, {181, "HELP", kUnknown},
    {182, "GET.BAR", kUnknown}, {185, "GET.CELL", kUnknown}, {186, "GET.WORKSPACE", kUnknown},
    {187, "GET.WINDOW", kUnknown}, {188, "GET.DOCUMENT", kUnknown}, {189, "DPRODUCT", 3}, {191, "GET.NOTE", kUnknown},
    {192, "NOTE", kUnknown}, {195, "DSTDEVP", 3}, {196, "DVARP", 3}, {199, "DCOUNTA", 3},
    {200, "DELETE.BAR", kUnknown}, {201, "UNREGISTER", kUnknown}, {204, "USDOLLAR", kVar}, {205, "FINDB", kVar},
    {206, "SEARCHB", kVar}, {207, "REPLACEB", 4}, {208, "LEFTB", kVar}, {209, "RIGHTB", kVar}, {210, "MIDB", 3},
    {211, "LENB", 1}, {214, "ASC", 1}, {215, "DBCS", 1}, {219, "ADDRESS", kVar}, {222, "VDB", kVar}, {235, "DGET", 3},
    {236, "CREATE.OBJECT", kUnknown}, {237, "VOLATILE", kUnknown}, {238, "LAST.ERROR", kUnknown},
    {239, "CUSTOM.UNDO", kUnknown}, {240, "CUSTOM.REPEAT", kUnknown}, {241, "FORMULA.CONVERT", kUnknown},
    {242, "GET.LINK.INFO", kUnknown}, {243, "TEXT.BOX", kUnknown}, {244, "INFO", 1}, {245, "GROUP", kUnknown},
    {246, "GET.OBJECT", kUnknown}, {247, "DB", kVar}, {248, "PAUSE", kUnknown}, {251, "RESUME", kUnknown},
    {252, "FREQUENCY", 2}, {253, "ADD.TOOLBAR", kUnknown}, {254, "DELETE.TOOLBAR", kUnknown},
    {256, "RESET.TOOLBAR", kUnknown}, {257, "EVALUATE", kUnknown}, {258, "GET.TOOLBAR", kUnknown},
    {259, "GET.TOOL", kUnknown}, {260, "SPELLING.CHECK", kUnknown}, {262, "APP.TITLE", kUnknown},
    {263, "WINDOW.TITLE", kUnknown}, {264, "SAVE.TOOLBAR", kUnknown}, {265, "ENABLE.TOOL", kUnknown},
    {266, "PRESS.TOOL", kUnknown}, {267, "REGISTER.ID", kUnknown}, {268, "GET.WORKBOOK", kUnknown},
    {269, "AVEDEV", kVar}, {270, "BETADIST", kVar}, {271, "GAMMALN", 1}, {272, "BETAINV", kVar},
    {273, "BINOMDIST", 4}, {274, "CHIDIST", 2}, {275, "CHIINV", 2}, {277, "CONFIDENCE", 3}, {278, "CRITBINOM", 3},
    {280, "EXPONDIST", 3}, {281, "FDIST", 3}, {282, "FINV", 3}, {283, "FISHER", 1}, {284, "FISHERINV", 1},
    {286, "GAMMADIST", 4}, {287, "GAMMAINV", 3}, {289, "HYPGEOMDIST", 4}, {290, "LOGNORMDIST", 3}, {291, "LOGINV", 3},
    {292, "NEGBINOMDIST", 3}, {293, "NORMDIST", 4}, {294, "NORMSDIST", 1}, {295, "NORMINV", 3}, {296, "NORMSINV", 1},
    {297, "STANDARDIZE", 3}, {299, "PERMUT", 2}, {300, "POISSON", 3}, {301, "TDIST", 3}, {302, "WEIBULL", 4},
    {303, "SUMXMY2", 2}, {304, "SUMX2MY2", 2}, {305, "SUMX2PY2", 2}, {306, "CHITEST", 2}, {307, "CORREL", 2},
    {308, "COVAR", 2}, {309, "FORECAST", 3}, {310, "FTEST", 2}, {311, "INTERCEPT", 2}, {312, "PEARSON", 2},
    {313, "RSQ", 2}, {314, "STEYX", 2}, {315, "SLOPE", 2}, {316, "TTEST", 4}, {317, "PROB", kVar},
    {318, "DEVSQ", kVar}, {319, "GEOMEAN", kVar}, {320, "HARMEAN", kVar}, {322, "KURT", kVar}, {323, "SKEW", kVar},
    {324, "ZTEST", kVar}, {327, "QUARTILE", 2}, {328, "PERCENTILE", 2}, {329, "PERCENTRANK", kVar},
    {331, "TRIMMEAN", 2}, {332, "TINV", 2}, {334, "MOVIE.COMMAND", kUnknown}, {335, "GET.MOVIE", kUnknown},
    {338, "PIVOT.ADD.DATA", kUnknown}, {339, "GET.PIVOT.TABLE", kUnknown}, {340, "GET.PIVOT.FIELD", kUnknown},
    {341, "GET.PIVOT.ITEM", kUnknown}, {344, "SUBTOTAL", kVar}, {348, "SCENARIO.GET", kUnknown},
    {349, "OPTIONS.LISTS.GET", kUnknown}, {350, "ISPMT", 4}, {351, "DATEDIF", 3}, {352, "DATESTRING", 1},
    {353, "NUMBERSTRING", 2}, {354, "ROMAN", kVar}, {355, "OPEN.DIALOG", kUnknown}, {356, "SAVE.DIALOG", kUnknown},
    {357, "VIEW.GET", kUnknown}, {358, "GETPIVOTDATA", kVar}, {359, "HYPERLINK", kVar}, {360, "PHONETIC", 1},
    {361, "AVERAGEA", kVar}, {362, "MAXA", kVar}, {363, "MINA", kVar}, {364, "STDEVPA", kVar}, {365, "VARPA", kVar},
    {366, "STDEVA", kVar}, {367, "VARA", kVar},
};

// Has to be at least the highest number in kEntries, since it sets the size of the lookup array
// and the bound both lookups test. A row above it would index past the array, which is not allowed
// in a constant expression, so the build fails instead of the lookup.
constexpr int kLast = 367;

// Spreads the rows over one slot per number, 0 to 367, so that a lookup is a single index instead
// of a search.
constexpr std::array<const Entry*, kLast + 1> ByIndex() {
  // The braces set each slot to null. Numbers without a row, such as 46, stay that way, and the
  // lookups take null as not listed.
  std::array<const Entry*, kLast + 1> t{};
  // A pointer into kEntries can be part of a constant because that table has static storage.
  for (const Entry& e : kEntries) t[size_t(e.index)] = &e;
  return t;
}

// Computed at compile time, so it is ready before any code runs, whatever the order of
// initialization.
constexpr auto kByIndex = ByIndex();

}  // namespace

// An empty view means that neither table knows the number. FindFunction's answer wins, so a row in
// kEntries for a function it knows would have no effect.
std::string_view FileFunctionName(int index) {
  if (const FunctionInfo* f = FindFunction(index)) return f->name;
  // The bounds come first, because a negative number cast to size_t would index far outside the
  // array; the slot is tested before it is followed. Of the numbers that get this far, 142 gives
  // SLN, 46 stops at its null slot and 368 at the bound.
  return index >= 0 && index <= kLast && kByIndex[size_t(index)] ? kByIndex[size_t(index)]->name : std::string_view();
}

// The result is a count only when it is not negative, so test the sign before taking operands by
// it. A number in neither table gives -1, just like a function stored with its count; the empty
// view from FileFunctionName tells them apart.
int FileFunctionFixedArgs(int index) {
  // For a fixed function the minimum is the exact count, the rule DecodeFormula also follows for
  // 0x21.
  if (const FunctionInfo* f = FindFunction(index)) return f->fixed ? f->minArgs : kVar;
  return index >= 0 && index <= kLast && kByIndex[size_t(index)] ? kByIndex[size_t(index)]->fixedArgs : kVar;
}

}  // namespace sheet::biff
