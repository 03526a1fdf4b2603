// The table of every function the engine knows. The numbers are the
// function's place in the ".xls" function table; the argument classes are
// the token classes files give each argument (formula.h).
#include <algorithm>
#include <array>

#include "sheet/functions.h"

namespace sheet {

namespace {

using namespace fn;
// Short names so the flags column stays narrow. They are unrelated to the letters in the quoted
// classes column, where "V" and "R" are token classes: INDEX has classes "RV" and the flag R.
// OFFSET and INDIRECT combine all three flags, 1 | 2 | 4 = 7, which fits the uint8_t field.
constexpr uint8_t V = FunctionInfo::kVolatile, M = FunctionInfo::kMakesRefs, R = FunctionInfo::kReturnsRef;

// Each row fills the FunctionInfo fields in their declared order. Rows stand in number order for
// reading only, as both lookups build their own index. A new row needs an upper-case name and a
// number that no other row has, from 0 up to but not including kLastIndex. A fixed row has equal
// minimum and maximum, because no argument count is stored with such a call. The last class letter
// repeats, so INDEX with "RV" and four arguments takes R, V, V, V, while the empty classes of PI
// go with no arguments.
constexpr FunctionInfo kFunctions[] = {
    // name           number  args   fixed  classes  flags   calculation
    {"COUNT",            0,  0, 30, false, "R",    0,       Count},
    {"IF",               1,  2,  3, false, "VRR",  R,       If},
    {"ISNA",             2,  1,  1, true,  "V",    0,       IsNa},
    {"ISERROR",          3,  1,  1, true,  "V",    0,       IsError},
    {"SUM",              4,  0, 30, false, "R",    0,       Sum},
    {"AVERAGE",          5,  1, 30, false, "R",    0,       Average},
    {"MIN",              6,  0, 30, false, "R",    0,       Min},
    {"MAX",              7,  0, 30, false, "R",    0,       Max},
    {"ROW",              8,  0,  1, false, "R",    0,       Row},
    {"COLUMN",           9,  0,  1, false, "R",    0,       Column},
    {"NA",              10,  0,  0, true,  "",     0,       Na},
    {"NPV",             11,  2, 30, false, "VR",   0,       Npv},
    {"STDEV",           12,  1, 30, false, "R",    0,       StDev},
    {"DOLLAR",          13,  1,  2, false, "V",    0,       Dollar},
    {"FIXED",           14,  1,  3, false, "V",    0,       Fixed},
    {"SIN",             15,  1,  1, true,  "V",    0,       Sin},
    {"COS",             16,  1,  1, true,  "V",    0,       Cos},
    {"TAN",             17,  1,  1, true,  "V",    0,       Tan},
    {"ATAN",            18,  1,  1, true,  "V",    0,       Atan},
    {"PI",              19,  0,  0, true,  "",     0,       Pi},
    {"SQRT",            20,  1,  1, true,  "V",    0,       Sqrt},
    {"EXP",             21,  1,  1, true,  "V",    0,       Exp},
    {"LN",              22,  1,  1, true,  "V",    0,       Ln},
    {"LOG10",           23,  1,  1, true,  "V",    0,       Log10},
    {"ABS",             24,  1,  1, true,  "V",    0,       Abs},
    {"INT",             25,  1,  1, true,  "V",    0,       Int},
    {"SIGN",            26,  1,  1, true,  "V",    0,       Sign},
    {"ROUND",           27,  2,  2, true,  "V",    0,       Round},
    {"LOOKUP",          28,  2,  3, false, "VR",   0,       Lookup},
    {"INDEX",           29,  2,  4, false, "RV",   R,       Index},
    {"REPT",            30,  2,  2, true,  "V",    0,       Rept},
    {"MID",             31,  3,  3, true,  "V",    0,       Mid},
    {"LEN",             32,  1,  1, true,  "V",    0,       Len},
    {"VALUE",           33,  1,  1, true,  "V",    0,       ValueOf},
    {"TRUE",            34,  0,  0, true,  "",     0,       True},
    {"FALSE",           35,  0,  0, true,  "",     0,       False},
    {"AND",             36,  1, 30, false, "R",    0,       And},
    {"OR",              37,  1, 30, false, "R",    0,       Or},
    {"NOT",             38,  1,  1, true,  "V",    0,       Not},
    {"MOD",             39,  2,  2, true,  "V",    0,       Mod},
    {"VAR",             46,  1, 30, false, "R",    0,       Var},
    {"TEXT",            48,  2,  2, true,  "V",    0,       TextFormat},
    {"PV",              56,  3,  5, false, "V",    0,       Pv},
    {"FV",              57,  3,  5, false, "V",    0,       Fv},
    {"NPER",            58,  3,  5, false, "V",    0,       Nper},
    {"PMT",             59,  3,  5, false, "V",    0,       Pmt},
    {"RATE",            60,  3,  6, false, "V",    0,       Rate},
    {"IRR",             62,  1,  2, false, "RV",   0,       Irr},
    {"RAND",            63,  0,  0, true,  "",     V,       Rand},
    {"MATCH",           64,  2,  3, false, "VRR",  0,       Match},
    {"DATE",            65,  3,  3, true,  "V",    0,       Date},
    {"TIME",            66,  3,  3, true,  "V",    0,       Time},
    {"DAY",             67,  1,  1, true,  "V",    0,       Day},
    {"MONTH",           68,  1,  1, true,  "V",    0,       Month},
    {"YEAR",            69,  1,  1, true,  "V",    0,       Year},
    {"WEEKDAY",         70,  1,  2, false, "V",    0,       Weekday},
    {"HOUR",            71,  1,  1, true,  "V",    0,       Hour},
    {"MINUTE",          72,  1,  1, true,  "V",    0,       Minute},
    {"SECOND",          73,  1,  1, true,  "V",    0,       Second},
    {"NOW",             74,  0,  0, true,  "",     V,       Now},
    {"ROWS",            76,  1,  1, true,  "R",    0,       Rows},
    {"COLUMNS",         77,  1,  1, true,  "R",    0,       Columns},
    {"OFFSET",          78,  3,  5, false, "RV",   V | M | R, Offset},
    {"SEARCH",          82,  2,  3, false, "V",    0,       Search},
    {"TYPE",            86,  1,  1, true,  "V",    0,       Type},
    {"ATAN2",           97,  2,  2, true,  "V",    0,       Atan2},
    {"ASIN",            98,  1,  1, true,  "V",    0,       Asin},
    {"ACOS",            99,  1,  1, true,  "V",    0,       Acos},
    {"CHOOSE",         100,  2, 30, false, "VR",   R,       Choose},
    {"HLOOKUP",        101,  3,  4, false, "VRRV", 0,       HLookup},
    {"VLOOKUP",        102,  3,  4, false, "VRRV", 0,       VLookup},
    {"ISREF",          105,  1,  1, true,  "R",    0,       IsRef},
    {"LOG",            109,  1,  2, false, "V",    0,       Log},
    {"CHAR",           111,  1,  1, true,  "V",    0,       Char},
    {"LOWER",          112,  1,  1, true,  "V",    0,       Lower},
    {"UPPER",          113,  1,  1, true,  "V",    0,       Upper},
    {"PROPER",         114,  1,  1, true,  "V",    0,       Proper},
    {"LEFT",           115,  1,  2, false, "V",    0,       Left},
    {"RIGHT",          116,  1,  2, false, "V",    0,       Right},
    {"EXACT",          117,  2,  2, true,  "V",    0,       Exact},
    {"TRIM",           118,  1,  1, true,  "V",    0,       Trim},
    {"REPLACE",        119,  4,  4, true,  "V",    0,       Replace},
    {"SUBSTITUTE",     120,  3,  4, false, "V",    0,       Substitute},
    {"CODE",           121,  1,  1, true,  "V",    0,       Code},
    {"FIND",           124,  2,  3, false, "V",    0,       Find},
    {"ISERR",          126,  1,  1, true,  "V",    0,       IsErr},
    {"ISTEXT",         127,  1,  1, true,  "V",    0,       IsText},
    {"ISNUMBER",       128,  1,  1, true,  "V",    0,       IsNumber},
    {"ISBLANK",        129,  1,  1, true,  "V",    0,       IsBlank},
    {"T",              130,  1,  1, true,  "R",    0,       T},
    {"N",              131,  1,  1, true,  "R",    0,       N},
    {"DATEVALUE",      140,  1,  1, true,  "V",    0,       DateValue},
    {"TIMEVALUE",      141,  1,  1, true,  "V",    0,       TimeValue},
    {"INDIRECT",       148,  1,  2, false, "V",    V | M | R, Indirect},
    {"COUNTA",         169,  0, 30, false, "R",    0,       CountA},
    {"PRODUCT",        183,  0, 30, false, "R",    0,       Product},
    {"FACT",           184,  1,  1, true,  "V",    0,       Fact},
    {"ISNONTEXT",      190,  1,  1, true,  "V",    0,       IsNonText},
    {"STDEVP",         193,  1, 30, false, "R",    0,       StDevP},
    {"VARP",           194,  1, 30, false, "R",    0,       VarP},
    {"TRUNC",          197,  1,  2, false, "V",    0,       Trunc},
    {"ISLOGICAL",      198,  1,  1, true,  "V",    0,       IsLogical},
    {"ROUNDUP",        212,  2,  2, true,  "V",    0,       RoundUp},
    {"ROUNDDOWN",      213,  2,  2, true,  "V",    0,       RoundDown},
    {"RANK",           216,  2,  3, false, "VRV",  0,       Rank},
    {"DAYS360",        220,  2,  3, false, "V",    0,       Days360},
    {"TODAY",          221,  0,  0, true,  "",     V,       Today},
    {"MEDIAN",         227,  1, 30, false, "R",    0,       Median},
    {"SUMPRODUCT",     228,  1, 30, false, "A",    0,       SumProduct},
    {"SINH",           229,  1,  1, true,  "V",    0,       Sinh},
    {"COSH",           230,  1,  1, true,  "V",    0,       Cosh},
    {"TANH",           231,  1,  1, true,  "V",    0,       Tanh},
    {"ASINH",          232,  1,  1, true,  "V",    0,       Asinh},
    {"ACOSH",          233,  1,  1, true,  "V",    0,       Acosh},
    {"ATANH",          234,  1,  1, true,  "V",    0,       Atanh},
    {"ERROR.TYPE",     261,  1,  1, true,  "V",    0,       ErrorType},
    {"COMBIN",         276,  2,  2, true,  "V",    0,       Combin},
    {"EVEN",           279,  1,  1, true,  "V",    0,       Even},
    {"FLOOR",          285,  2,  2, true,  "V",    0,       Floor},
    {"CEILING",        288,  2,  2, true,  "V",    0,       Ceiling},
    {"ODD",            298,  1,  1, true,  "V",    0,       Odd},
    {"SUMSQ",          321,  1, 30, false, "R",    0,       SumSq},
    {"LARGE",          325,  2,  2, true,  "RV",   0,       Large},
    {"SMALL",          326,  2,  2, true,  "RV",   0,       Small},
    {"MODE",           330,  1, 30, false, "A",    0,       Mode},
    {"CONCATENATE",    336,  0, 30, false, "V",    0,       Concatenate},
    {"POWER",          337,  2,  2, true,  "V",    0,       Power},
    {"RADIANS",        342,  1,  1, true,  "V",    0,       Radians},
    {"DEGREES",        343,  1,  1, true,  "V",    0,       Degrees},
    {"SUMIF",          345,  2,  3, false, "RVR",  0,       SumIf},
    {"COUNTIF",        346,  2,  2, true,  "RV",   0,       CountIf},
    {"COUNTBLANK",     347,  1,  1, true,  "R",    0,       CountBlank},
};

// The size of the array that FindFunction(int) indexes by number, so it is an exclusive bound:
// numbers 0 to 399 have a slot. The highest number in the table is 347 (COUNTBLANK). A row
// numbered 400 or more needs this raised first, or filling the array would write past its end.
constexpr int kLastIndex = 400;

}  // namespace

namespace {

// Functions the file format names only with the prefix "_xlfn." (they came
// after its function table), called through the add-in function number
// 255: those the engine calculates, under their names there. Never looked
// up by number or by a name a reader types: the engine writes none of them.
constexpr FunctionInfo kNewer[] = {
    // name           number  args   fixed  classes  flags   calculation
    {"CEILING.MATH",   255,  1,  3, false, "V",    0,       CeilingMath},
    {"FLOOR.MATH",     255,  1,  3, false, "V",    0,       FloorMath},
    {"MODE.SNGL",      255,  1, 30, false, "A",    0,       Mode},
    {"RANK.EQ",        255,  2,  3, false, "VRV",  0,       Rank},
    {"STDEV.P",        255,  1, 30, false, "R",    0,       StDevP},
    {"STDEV.S",        255,  1, 30, false, "R",    0,       StDev},
    {"VAR.P",          255,  1, 30, false, "R",    0,       VarP},
    {"VAR.S",          255,  1, 30, false, "R",    0,       Var},
};

}  // namespace

// Takes the name without its "_xlfn." prefix and compares it exactly, case included. The result
// points into the static table, so it stays valid for the whole run and nobody frees it. "RANK.EQ"
// gives a row that calculates with the same Rank as RANK does, but carries number 255 instead of
// 216; that shared 255 is why such a row can be told apart by name alone.
const FunctionInfo* FindNewerFunction(std::string_view upperName) {
  // A plain scan is enough for a handful of rows. The loop variable has to be a reference, since
  // its address is returned: a copy would be gone once the function ends.
  for (const auto& f : kNewer)
    if (f.name == upperName) return &f;
  // Null tells the caller that the name is not in this table, even if FindFunction knows it: plain
  // "RANK" ends here.
  return nullptr;
}

// Finds a row by binary search in an index sorted by name. The match is exact, so the caller
// upper-cases first: "sum" gives null where "SUM" gives its row. Names such as "STDEV.S" also give
// null, because only kFunctions is indexed here.
const FunctionInfo* FindFunction(std::string_view upperName) {
  // Built on the first call and only read afterwards; the language makes other threads wait while
  // one builds it. It holds pointers into kFunctions rather than copies, so looking up "SUM" and
  // looking up number 4 return the same address.
  static const auto byName = [] {
    std::vector<const FunctionInfo*> v;
    for (const auto& f : kFunctions) v.push_back(&f);
    // This order must agree with the comparison used in the search below, or names that are
    // present would be missed. Both compare names character by character, which puts ATAN before
    // ATAN2 and ATAN2 before ATANH.
    std::sort(v.begin(), v.end(), [](const FunctionInfo* a, const FunctionInfo* b) { return a->name < b->name; });
    return v;
  }();
  // Gives the first row whose name is not less than the one sought. The comparison takes a row on
  // the left and a bare name on the right, so no FunctionInfo has to be made up for the search.
  auto it = std::lower_bound(byName.begin(), byName.end(), upperName,
                             [](const FunctionInfo* f, std::string_view n) { return f->name < n; });
  // The search lands on a neighbour when the name is missing, so equality is checked too: "SUMX"
  // lands on "T" and gives null. The end test has to come first, as a name after every row, such
  // as "ZZZ", leaves nothing to dereference.
  return it != byName.end() && (*it)->name == upperName ? *it : nullptr;
}

// Finds a row by its number with one array access. Numbers that no row uses give null, as 40 does
// between MOD (39) and VAR (46). So does 255, since the rows of kNewer that share it are not
// entered here.
const FunctionInfo* FindFunction(int biffIndex) {
  // Filled once on the first call, like the name index, and constant from then on.
  static const auto byIndex = [] {
    // The braces set every slot to null. Without them the gaps between used numbers would hold
    // indeterminate pointers, and the lookup would return those.
    std::array<const FunctionInfo*, kLastIndex> a{};
    // The number itself is the position, so two rows with one number would leave only the later
    // one reachable here, while both could still be found by name.
    for (const auto& f : kFunctions) a[size_t(f.biffIndex)] = &f;
    return a;
  }();
  // The range is tested on the signed value before the cast, because -1 as size_t would become a
  // huge index. 347 gives COUNTBLANK, 348 to 399 give the null of an empty slot, and 400 gives
  // null without touching the array.
  return biffIndex >= 0 && biffIndex < kLastIndex ? byIndex[size_t(biffIndex)] : nullptr;
}

}  // namespace sheet
