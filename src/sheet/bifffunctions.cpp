// The built-in functions of BIFF8 files by their number: the name a kept
// formula shows for a function this engine does not evaluate, and how many
// arguments the token that stores no count (0x21) takes. Evaluated
// functions are in formula.cpp's own table; this one only reads.
#include "sheet/bifffunctions.h"

#include <array>

namespace sheet::biff {

namespace {

// Arguments of the fixed form; kVar for functions always stored with their
// count (0x22), kUnknown for macro-sheet functions no worksheet stores.
constexpr int kVar = -1, kUnknown = -2;

struct Entry {
  int index;
  std::string_view name;
  int fixedArgs;
};

constexpr Entry kEntries[] = {
    {0, "COUNT", kVar}, {1, "IF", kVar}, {2, "ISNA", 1}, {3, "ISERROR", 1}, {4, "SUM", kVar},
    {5, "AVERAGE", kVar}, {6, "MIN", kVar}, {7, "MAX", kVar}, {8, "ROW", kVar}, {9, "COLUMN", kVar},
    {10, "NA", 0}, {11, "NPV", kVar}, {12, "STDEV", kVar}, {13, "DOLLAR", kVar}, {14, "FIXED", kVar},
    {15, "SIN", 1}, {16, "COS", 1}, {17, "TAN", 1}, {18, "ATAN", 1}, {19, "PI", 0},
    {20, "SQRT", 1}, {21, "EXP", 1}, {22, "LN", 1}, {23, "LOG10", 1}, {24, "ABS", 1},
    {25, "INT", 1}, {26, "SIGN", 1}, {27, "ROUND", 2}, {28, "LOOKUP", kVar}, {29, "INDEX", kVar},
    {30, "REPT", 2}, {31, "MID", 3}, {32, "LEN", 1}, {33, "VALUE", 1}, {34, "TRUE", 0},
    {35, "FALSE", 0}, {36, "AND", kVar}, {37, "OR", kVar}, {38, "NOT", 1}, {39, "MOD", 2},
    {40, "DCOUNT", 3}, {41, "DSUM", 3}, {42, "DAVERAGE", 3}, {43, "DMIN", 3}, {44, "DMAX", 3},
    {45, "DSTDEV", 3}, {46, "VAR", kVar}, {47, "DVAR", 3}, {48, "TEXT", 2}, {49, "LINEST", kVar},
    {50, "TREND", kVar}, {51, "LOGEST", kVar}, {52, "GROWTH", kVar}, {53, "GOTO", kUnknown}, {54, "HALT", kUnknown},
    {55, "RETURN", kUnknown}, {56, "PV", kVar}, {57, "FV", kVar}, {58, "NPER", kVar}, {59, "PMT", kVar},
    {60, "RATE", kVar}, {61, "MIRR", 3}, {62, "IRR", kVar}, {63, "RAND", 0}, {64, "MATCH", kVar},
    {65, "DATE", 3}, {66, "TIME", 3}, {67, "DAY", 1}, {68, "MONTH", 1}, {69, "YEAR", 1},
    {70, "WEEKDAY", kVar}, {71, "HOUR", 1}, {72, "MINUTE", 1}, {73, "SECOND", 1}, {74, "NOW", 0},
    {75, "AREAS", 1}, {76, "ROWS", 1}, {77, "COLUMNS", 1}, {78, "OFFSET", kVar}, {79, "ABSREF", kUnknown},
    {80, "RELREF", kUnknown}, {81, "ARGUMENT", kUnknown}, {82, "SEARCH", kVar}, {83, "TRANSPOSE", 1},
    {84, "ERROR", kUnknown}, {85, "STEP", kUnknown}, {86, "TYPE", 1}, {87, "ECHO", kUnknown},
    {88, "SET.NAME", kUnknown}, {89, "CALLER", kUnknown}, {90, "DEREF", kUnknown}, {91, "WINDOWS", kUnknown},
    {92, "SERIES", kUnknown}, {93, "DOCUMENTS", kUnknown}, {94, "ACTIVE.CELL", kUnknown},
    {95, "SELECTION", kUnknown}, {96, "RESULT", kUnknown}, {97, "ATAN2", 2}, {98, "ASIN", 1}, {99, "ACOS", 1},
    {100, "CHOOSE", kVar}, {101, "HLOOKUP", kVar}, {102, "VLOOKUP", kVar}, {103, "LINKS", kUnknown},
    {104, "INPUT", kUnknown}, {105, "ISREF", 1}, {106, "GET.FORMULA", kUnknown}, {107, "GET.NAME", kUnknown},
    {108, "SET.VALUE", kUnknown}, {109, "LOG", kVar}, {110, "EXEC", kUnknown}, {111, "CHAR", 1},
    {112, "LOWER", 1}, {113, "UPPER", 1}, {114, "PROPER", 1}, {115, "LEFT", kVar}, {116, "RIGHT", kVar},
    {117, "EXACT", 2}, {118, "TRIM", 1}, {119, "REPLACE", 4}, {120, "SUBSTITUTE", kVar}, {121, "CODE", 1},
    {122, "NAMES", kUnknown}, {123, "DIRECTORY", kUnknown}, {124, "FIND", kVar}, {125, "CELL", kVar},
    {126, "ISERR", 1}, {127, "ISTEXT", 1}, {128, "ISNUMBER", 1}, {129, "ISBLANK", 1}, {130, "T", 1},
    {131, "N", 1}, {132, "FOPEN", kUnknown}, {133, "FCLOSE", kUnknown}, {134, "FSIZE", kUnknown},
    {135, "FREADLN", kUnknown}, {136, "FREAD", kUnknown}, {137, "FWRITELN", kUnknown}, {138, "FWRITE", kUnknown},
    {139, "FPOS", kUnknown}, {140, "DATEVALUE", 1}, {141, "TIMEVALUE", 1}, {142, "SLN", 3}, {143, "SYD", 4},
    {144, "DDB", kVar}, {145, "GET.DEF", kUnknown}, {146, "REFTEXT", kUnknown}, {147, "TEXTREF", kUnknown},
    {148, "INDIRECT", kVar}, {149, "REGISTER", kUnknown}, {150, "CALL", kVar}, {151, "ADD.BAR", kUnknown},
    {152, "ADD.MENU", kUnknown}, {153, "ADD.COMMAND", kUnknown}, {154, "ENABLE.COMMAND", kUnknown},
    {155, "CHECK.COMMAND", kUnknown}, {156, "RENAME.COMMAND", kUnknown}, {157, "SHOW.BAR", kUnknown},
    {158, "DELETE.MENU", kUnknown}, {159, "DELETE.COMMAND", kUnknown}, {160, "GET.CHART.ITEM", kUnknown},
    {161, "DIALOG.BOX", kUnknown}, {162, "CLEAN", 1}, {163, "MDETERM", 1}, {164, "MINVERSE", 1},
    {165, "MMULT", 2}, {166, "FILES", kUnknown}, {167, "IPMT", kVar}, {168, "PPMT", kVar}, {169, "COUNTA", kVar},
    {170, "CANCEL.KEY", kUnknown}, {171, "FOR", kUnknown}, {172, "WHILE", kUnknown}, {173, "BREAK", kUnknown},
    {174, "NEXT", kUnknown}, {175, "INITIATE", kUnknown}, {176, "REQUEST", kUnknown}, {177, "POKE", kUnknown},
    {178, "EXECUTE", kUnknown}, {179, "TERMINATE", kUnknown}, {180, "RESTART", kUnknown}, {181, "HELP", kUnknown},
    {182, "GET.BAR", kUnknown}, {183, "PRODUCT", kVar}, {184, "FACT", 1}, {185, "GET.CELL", kUnknown},
    {186, "GET.WORKSPACE", kUnknown}, {187, "GET.WINDOW", kUnknown}, {188, "GET.DOCUMENT", kUnknown},
    {189, "DPRODUCT", 3}, {190, "ISNONTEXT", 1}, {191, "GET.NOTE", kUnknown}, {192, "NOTE", kUnknown},
    {193, "STDEVP", kVar}, {194, "VARP", kVar}, {195, "DSTDEVP", 3}, {196, "DVARP", 3}, {197, "TRUNC", kVar},
    {198, "ISLOGICAL", 1}, {199, "DCOUNTA", 3}, {200, "DELETE.BAR", kUnknown}, {201, "UNREGISTER", kUnknown},
    {204, "USDOLLAR", kVar}, {205, "FINDB", kVar}, {206, "SEARCHB", kVar}, {207, "REPLACEB", 4},
    {208, "LEFTB", kVar}, {209, "RIGHTB", kVar}, {210, "MIDB", 3}, {211, "LENB", 1}, {212, "ROUNDUP", 2},
    {213, "ROUNDDOWN", 2}, {214, "ASC", 1}, {215, "DBCS", 1}, {216, "RANK", kVar}, {219, "ADDRESS", kVar},
    {220, "DAYS360", kVar}, {221, "TODAY", 0}, {222, "VDB", kVar}, {227, "MEDIAN", kVar},
    {228, "SUMPRODUCT", kVar}, {229, "SINH", 1}, {230, "COSH", 1}, {231, "TANH", 1}, {232, "ASINH", 1},
    {233, "ACOSH", 1}, {234, "ATANH", 1}, {235, "DGET", 3}, {236, "CREATE.OBJECT", kUnknown},
    {237, "VOLATILE", kUnknown}, {238, "LAST.ERROR", kUnknown}, {239, "CUSTOM.UNDO", kUnknown},
    {240, "CUSTOM.REPEAT", kUnknown}, {241, "FORMULA.CONVERT", kUnknown}, {242, "GET.LINK.INFO", kUnknown},
    {243, "TEXT.BOX", kUnknown}, {244, "INFO", 1}, {245, "GROUP", kUnknown}, {246, "GET.OBJECT", kUnknown},
    {247, "DB", kVar}, {248, "PAUSE", kUnknown}, {251, "RESUME", kUnknown}, {252, "FREQUENCY", 2},
    {253, "ADD.TOOLBAR", kUnknown}, {254, "DELETE.TOOLBAR", kUnknown}, {256, "RESET.TOOLBAR", kUnknown},
    {257, "EVALUATE", kUnknown}, {258, "GET.TOOLBAR", kUnknown}, {259, "GET.TOOL", kUnknown},
    {260, "SPELLING.CHECK", kUnknown}, {261, "ERROR.TYPE", 1}, {262, "APP.TITLE", kUnknown},
    {263, "WINDOW.TITLE", kUnknown}, {264, "SAVE.TOOLBAR", kUnknown}, {265, "ENABLE.TOOL", kUnknown},
    {266, "PRESS.TOOL", kUnknown}, {267, "REGISTER.ID", kUnknown}, {268, "GET.WORKBOOK", kUnknown},
    {269, "AVEDEV", kVar}, {270, "BETADIST", kVar}, {271, "GAMMALN", 1}, {272, "BETAINV", kVar},
    {273, "BINOMDIST", 4}, {274, "CHIDIST", 2}, {275, "CHIINV", 2}, {276, "COMBIN", 2}, {277, "CONFIDENCE", 3},
    {278, "CRITBINOM", 3}, {279, "EVEN", 1}, {280, "EXPONDIST", 3}, {281, "FDIST", 3}, {282, "FINV", 3},
    {283, "FISHER", 1}, {284, "FISHERINV", 1}, {285, "FLOOR", 2}, {286, "GAMMADIST", 4}, {287, "GAMMAINV", 3},
    {288, "CEILING", 2}, {289, "HYPGEOMDIST", 4}, {290, "LOGNORMDIST", 3}, {291, "LOGINV", 3},
    {292, "NEGBINOMDIST", 3}, {293, "NORMDIST", 4}, {294, "NORMSDIST", 1}, {295, "NORMINV", 3},
    {296, "NORMSINV", 1}, {297, "STANDARDIZE", 3}, {298, "ODD", 1}, {299, "PERMUT", 2}, {300, "POISSON", 3},
    {301, "TDIST", 3}, {302, "WEIBULL", 4}, {303, "SUMXMY2", 2}, {304, "SUMX2MY2", 2}, {305, "SUMX2PY2", 2},
    {306, "CHITEST", 2}, {307, "CORREL", 2}, {308, "COVAR", 2}, {309, "FORECAST", 3}, {310, "FTEST", 2},
    {311, "INTERCEPT", 2}, {312, "PEARSON", 2}, {313, "RSQ", 2}, {314, "STEYX", 2}, {315, "SLOPE", 2},
    {316, "TTEST", 4}, {317, "PROB", kVar}, {318, "DEVSQ", kVar}, {319, "GEOMEAN", kVar}, {320, "HARMEAN", kVar},
    {321, "SUMSQ", kVar}, {322, "KURT", kVar}, {323, "SKEW", kVar}, {324, "ZTEST", kVar}, {325, "LARGE", 2},
    {326, "SMALL", 2}, {327, "QUARTILE", 2}, {328, "PERCENTILE", 2}, {329, "PERCENTRANK", kVar},
    {330, "MODE", kVar}, {331, "TRIMMEAN", 2}, {332, "TINV", 2}, {334, "MOVIE.COMMAND", kUnknown},
    {335, "GET.MOVIE", kUnknown}, {336, "CONCATENATE", kVar}, {337, "POWER", 2},
    {338, "PIVOT.ADD.DATA", kUnknown}, {339, "GET.PIVOT.TABLE", kUnknown}, {340, "GET.PIVOT.FIELD", kUnknown},
    {341, "GET.PIVOT.ITEM", kUnknown}, {342, "RADIANS", 1}, {343, "DEGREES", 1}, {344, "SUBTOTAL", kVar},
    {345, "SUMIF", kVar}, {346, "COUNTIF", 2}, {347, "COUNTBLANK", 1}, {348, "SCENARIO.GET", kUnknown},
    {349, "OPTIONS.LISTS.GET", kUnknown}, {350, "ISPMT", 4}, {351, "DATEDIF", 3}, {352, "DATESTRING", 1},
    {353, "NUMBERSTRING", 2}, {354, "ROMAN", kVar}, {355, "OPEN.DIALOG", kUnknown}, {356, "SAVE.DIALOG", kUnknown},
    {357, "VIEW.GET", kUnknown}, {358, "GETPIVOTDATA", kVar}, {359, "HYPERLINK", kVar}, {360, "PHONETIC", 1},
    {361, "AVERAGEA", kVar}, {362, "MAXA", kVar}, {363, "MINA", kVar}, {364, "STDEVPA", kVar},
    {365, "VARPA", kVar}, {366, "STDEVA", kVar}, {367, "VARA", kVar},
};

constexpr int kLast = 367;

constexpr std::array<const Entry*, kLast + 1> ByIndex() {
  std::array<const Entry*, kLast + 1> t{};
  for (const Entry& e : kEntries) t[size_t(e.index)] = &e;
  return t;
}

constexpr auto kByIndex = ByIndex();

}  // namespace

std::string_view FileFunctionName(int index) {
  return index >= 0 && index <= kLast && kByIndex[size_t(index)] ? kByIndex[size_t(index)]->name : std::string_view();
}

int FileFunctionFixedArgs(int index) {
  return index >= 0 && index <= kLast && kByIndex[size_t(index)] ? kByIndex[size_t(index)]->fixedArgs : -1;
}

}  // namespace sheet::biff
