// The data of the key-expression language: the keyword table with its short
// forms and pool reserves, the function signatures and the binary operators
// with their binding levels. Tables only; tzparser.cpp drives them.
#pragma once

#include <cstdint>
#include <string_view>

namespace dbase::expr {

enum class Op : uint8_t {
  kEnd, kPush, kField,
  // binary
  kAdd, kSub, kMul, kDiv, kPow, kEq, kExact, kContains, kLt, kGt, kLe, kGe, kNe, kAnd, kOr,
  // unary
  kNeg, kPlus, kNot,
  // functions
  kAbs, kAsc, kAt, kCdow, kChr, kCmonth, kCtod, kDate, kDay, kDeleted, kDow, kDtoc, kDtos, kIif,
  kInt, kLeft, kLen, kLower, kLtrim, kMax, kMin, kMod, kMonth, kRecno, kReplicate, kRight, kRound,
  kRtrim, kSoundex, kSpace, kStr, kStuff, kSubstr, kTrim, kUpper, kVal, kYear,
};

struct Keyword {
  std::string_view name;
  uint8_t minLength;  // the shortest accepted prefix (the whole name when 0)
  uint16_t reserve;   // added to the pool size when the name is used
  Op op;              // kEnd for the non-function words
  // Argument type letters, one string per accepted signature ("" = none);
  // the result letter: a type, or "=" for "as the arguments".
  std::string_view signatures[3];
  char result;
};

// Words that are not functions are told apart by name.
inline constexpr Keyword kKeywords[] = {
    {"ABS", 0, 0, Op::kAbs, {"N"}, 'N'},
    {"ASC", 0, 0, Op::kAsc, {"C"}, 'N'},
    {"AT", 0, 0, Op::kAt, {"CC"}, 'N'},
    {"CDOW", 0, 15, Op::kCdow, {"D"}, 'C'},
    {"CHR", 0, 2, Op::kChr, {"N"}, 'C'},
    {"CMONTH", 4, 15, Op::kCmonth, {"D"}, 'C'},
    {"CTOD", 0, 0, Op::kCtod, {"C"}, 'D'},
    {"DATE", 0, 0, Op::kDate, {""}, 'D'},
    {"DAY", 0, 0, Op::kDay, {"D"}, 'N'},
    {"DELETED", 4, 0, Op::kDeleted, {""}, 'L'},
    {"DOW", 0, 0, Op::kDow, {"D"}, 'N'},
    {"DTOC", 0, 11, Op::kDtoc, {"D"}, 'C'},
    {"DTOS", 0, 9, Op::kDtos, {"D"}, 'C'},
    {"IIF", 0, 256, Op::kIif, {"LCC"}, 'C'},
    {"INT", 0, 0, Op::kInt, {"N"}, 'N'},
    {"LEFT", 0, 0, Op::kLeft, {"CN"}, 'C'},
    {"LEN", 0, 0, Op::kLen, {"C"}, 'N'},
    {"LOWER", 4, 0, Op::kLower, {"C"}, 'C'},
    {"LTRIM", 4, 0, Op::kLtrim, {"C"}, 'C'},
    {"MAX", 0, 0, Op::kMax, {"NN", "DD"}, '='},
    {"MIN", 0, 0, Op::kMin, {"NN", "DD"}, '='},
    {"MOD", 0, 0, Op::kMod, {"NN"}, 'N'},
    {"MONTH", 4, 0, Op::kMonth, {"D"}, 'N'},
    {"RECNO", 4, 0, Op::kRecno, {""}, 'N'},
    {"REPLICATE", 4, 256, Op::kReplicate, {"CN"}, 'C'},
    {"RIGHT", 4, 0, Op::kRight, {"CN"}, 'C'},
    {"ROUND", 4, 0, Op::kRound, {"NN"}, 'N'},
    {"RTRIM", 4, 0, Op::kRtrim, {"C"}, 'C'},
    {"SOUNDEX", 4, 15, Op::kSoundex, {"C"}, 'C'},
    {"SPACE", 4, 256, Op::kSpace, {"N"}, 'C'},
    {"STR", 0, 256, Op::kStr, {"N", "NN", "NNN"}, 'C'},
    {"STUFF", 4, 0, Op::kStuff, {"CNNC"}, 'C'},
    {"SUBSTR", 4, 0, Op::kSubstr, {"CNN"}, 'C'},
    {"TRIM", 0, 0, Op::kTrim, {"C"}, 'C'},
    {"UPPER", 4, 0, Op::kUpper, {"C"}, 'C'},
    {"VAL", 0, 0, Op::kVal, {"C"}, 'N'},
    {"YEAR", 0, 0, Op::kYear, {"D"}, 'N'},
    {".F.", 0, 0, Op::kEnd, {}, 'L'},
    {".T.", 0, 0, Op::kEnd, {}, 'L'},
    {".NOT.", 0, 0, Op::kNot, {}, 'L'},
    {".OR.", 0, 0, Op::kOr, {}, 'L'},
    {".AND.", 0, 0, Op::kAnd, {}, 'L'},
};

// Binary operators: binding level (1 loosest .. 8 tightest), the name in
// type-mismatch messages, and the accepted operand pairs with their result.
struct BinaryRule {
  Op op;
  uint8_t level;
  std::string_view shown;
  std::string_view pairs;  // triples: left, right, result
};

inline constexpr BinaryRule kBinary[] = {
    {Op::kOr, 1, ".OR.", "LLL"},
    {Op::kAnd, 2, ".AND.", "LLL"},
    {Op::kEq, 3, "=", "NNLDDLCCLLLL"},
    {Op::kNe, 3, "<>", "NNLDDLCCLLLL"},
    {Op::kContains, 4, "$", "CCL"},
    {Op::kExact, 4, "==", "CCL"},
    {Op::kLt, 5, "<", "NNLDDLCCL"},
    {Op::kGt, 5, ">", "NNLDDLCCL"},
    {Op::kLe, 5, "<=", "NNLDDLCCL"},
    {Op::kGe, 5, ">=", "NNLDDLCCL"},
    {Op::kAdd, 6, "+", "NNNNDDDNDCCC"},
    {Op::kSub, 6, "-", "NNNDNDDDNCCC"},
    {Op::kMul, 7, "*", "NNN"},
    {Op::kDiv, 7, "/", "NNN"},
    {Op::kPow, 8, "** or ^", "NNN"},
};

}  // namespace dbase::expr
