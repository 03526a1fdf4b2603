// Key expressions: the small expression language of index keys, FOR
// conditions and the work-area commands. AssignExpr compiles a text into a
// checked, typed program (CompiledExpression); Evaluate runs it against the
// current records of the work areas. The date numbers (Julian Day Numbers)
// that date values and date keys use live here too.
//
// Values: C character and M memo (text, at most 255 characters), N numeric
// and D date (double; the blank date is 1e100), L logical.
//
// Failures: compile errors are error 351 with the detail
//   "Error in expression : " <message> CRLF <context> CRLF " [AssignExpr]"
// where the context shows the text around the point where reading stopped.
// The evaluator reports 358 (divide by 0, result 1e250) and 354 (working
// pool overflow).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/uyactabl.h"

namespace dbase {

class Engine;
class Dates;

namespace expr {
constexpr size_t kMaxText = 255;       // longest expression text
constexpr size_t kMaxStoredText = 220;  // longest key or FOR text in an index
constexpr size_t kMaxChars = 255;       // longest character value
constexpr int kMaxDepth = 150;          // parser stack
constexpr double kBlankDate = 1e100;
constexpr double kDivideByZero = 1e250;
constexpr uint16_t kSyntax = 351;
constexpr uint16_t kPoolOverflow = 354;
constexpr uint16_t kDivide = 358;
constexpr uint16_t kEmptyText = 359;
constexpr uint16_t kKeyTooLong = 360;
constexpr uint16_t kBadKeyType = 361;
constexpr uint16_t kBadCondition = 362;
}  // namespace expr

struct Value {
  char type = 'N';  // C N L D M
  double number = 0;
  int32_t logical = 0;
  std::string text;
};

struct CompiledExpression {
  struct Cell {
    expr::Op op = expr::Op::kEnd;
    int argc = 0;
    int field = 0;  // kField: 1-based field number
    int area = 0;   // kField: the work area, 0 for the current one
    char type = 0;  // kField: the field's type; kPush: the literal's
    Value literal;  // kPush
  };
  std::string text;
  char resultType = 'C';
  uint8_t resultLength = 0;
  uint8_t decimals = 2;
  uint16_t poolSize = 0;
  std::vector<Cell> steps;
  // The evaluation state.
  std::vector<Value> stack;
  size_t poolUsed = 0;
  Value result;
};

// Compiles `text`; nullptr after an error has been reported (SetError).
// Clears a previous error code in 350..363 first.
std::unique_ptr<CompiledExpression> AssignExpr(Engine& engine, std::string_view text);

// The checks the index layer runs before it stores an expression: 0 or
// 359 (empty), 360 (key over 220 characters), 361 (key of type M or L),
// 362 (condition not L) or the compile error's code. Reports nothing.
uint16_t CheckExpression(Engine& engine, std::string_view text, bool isKey);

// Runs the program; the value stays in expression.result.
const Value& Evaluate(Engine& engine, CompiledExpression& expression);

// The text an index stores, as it is compiled again on opening: outside
// quotes letters upper-cased and blanks removed (one kept where two name
// characters would join), both quote characters written as '"'.
std::string NormalizeStoredExpression(std::string_view text);

// ---- Date numbers
double JulianOf(int year, int month, int day);
// false for the blank date and numbers outside 1 Jan 1 .. 31 Dec 9999.
bool CivilOf(double julian, int& year, int& month, int& day);
// "YYYYMMDD" (8 blanks, an impossible date -> blank date) and back.
double DateTextToJulian(std::string_view yyyymmdd);
std::string JulianToDateText(double julian);
// The SET DATE text of a date number (DTOC) and back (CTOD).
std::string JulianToSetDate(const Dates& dates, double julian);
double SetDateToJulian(const Dates& dates, std::string_view text);

std::string Soundex(std::string_view text);

}  // namespace dbase
