// The functions formulas call, as the calculator sees them. Each family has
// its file (fn_lookup.cpp, fn_text.cpp, ...); functions.cpp lists them all in
// one table with their numbers in ".xls" files (formula.h's FunctionInfo).
//
// A function gets its arguments already calculated: values, references not
// yet read (so that SUM walks only the cells stored, and ROW or OFFSET see
// the reference itself), or arrays inside SUMPRODUCT. It leaves its result
// in the call: a value, or a reference for OFFSET, INDIRECT, INDEX, CHOOSE
// and IF. Private to the calculator and the families.
#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/formula.h"
#include "sheet/workbook.h"

namespace sheet::fn {

// Cells of one sheet, inside the grid.
struct Ref {
  int sheet = 0;
  Range r;
};

// The values of an array, row after row.
struct Array {
  int rows = 0, cols = 0;
  std::vector<Value> v;
  const Value& At(int r, int c) const { return v[size_t(r) * size_t(cols) + size_t(c)]; }
};

// Arrays bigger than this many cells give #NUM! instead of taking the memory.
constexpr size_t kMaxArrayCells = size_t(1) << 22;

struct Operand {
  enum class Kind : uint8_t { Value, Ref, Array };
  Kind kind = Kind::Value;
  bool missing = false;    // an argument left out, as in "IF(A1,,2)"
  bool dynamic = false;    // a reference made while calculating: its cells are checked before they are read
  Value value;
  Ref ref;
  std::shared_ptr<const Array> array;

  static Operand Of(Value v) {
    Operand o;
    o.value = std::move(v);
    return o;
  }
  static Operand OfRef(Ref r, bool dynamic) {
    Operand o;
    o.kind = Kind::Ref;
    o.ref = r;
    o.dynamic = dynamic;
    return o;
  }
  bool IsError() const { return kind == Kind::Value && value.kind == Value::Kind::Error; }
};

// What a function sees beyond its arguments: the cells, the formula's own
// place, the book's day counting and the moment of this recalculation.
class Env {
 public:
  explicit Env(const Workbook& wb) : wb(wb) {}
  virtual ~Env() = default;

  const Workbook& wb;
  int sheet = 0, row = 0, col = 0;   // the formula's own cell
  size_t near = 0;                   // its place in its sheet's cells, where searches start
  double now = 0;                    // day count (1900 system) of this recalculation, local time
  bool Date1904() const { return wb.date1904; }

  // One cell's value; Empty for a cell not stored.
  const Value& Cell(int sheetIndex, int r, int c) const;
  // A dynamic reference's cells may be formulas not calculated yet: false
  // then, and the calculator comes back to this formula once they are.
  bool Readable(const Operand& o) const { return !o.dynamic || Ready(o.ref); }

  // f(row, col, value) for each stored cell of `o` (a reference) in row
  // order; the cells not stored are empty.
  template <typename F>
  void ForEachStored(const Operand& o, F f) const {
    if (!Readable(o)) return;
    const Ref& ref = o.ref;
    const auto& cells = wb.sheets[size_t(ref.sheet)].cells;
    const uint32_t first = CellKey(ref.r.top, ref.r.left), last = CellKey(ref.r.bottom, ref.r.right);
    auto it = ref.sheet == sheet ? cells.lower_bound(first, near) : cells.lower_bound(first);
    // Cells beside the reference are stepped over a row at a time.
    while (it != cells.end() && it->first <= last) {
      const int r = KeyRow(it->first), c = KeyCol(it->first);
      if (c < ref.r.left || c > ref.r.right) {
        it = cells.lower_bound(CellKey(c < ref.r.left ? r : r + 1, ref.r.left), size_t(it - cells.begin()));
        continue;
      }
      f(r, c, it->second.value);
      ++it;
    }
  }

 protected:
  virtual bool Ready(const Ref& r) const = 0;
};

// One call of a function: its arguments and, once it returns, its result.
struct Call {
  Env& env;
  Operand* args;
  size_t argc;
  Operand result;

  bool Given(size_t i) const { return i < argc && !args[i].missing; }
  const Operand& operator[](size_t i) const { return args[i]; }

  // The argument as one value (a reference to one cell is its value; to a
  // row or column, the cell in the formula's own column or row); Empty
  // when not given.
  Value Arg(size_t i) const;
  // The argument as a number, text or truth value by the usual rules, or
  // `fallback` when not given. False, with the error as the result, when
  // it is none.
  bool Number(size_t i, double& out, double fallback = 0);
  bool Integer(size_t i, double& out, double fallback = 0);   // truncated toward zero
  bool String(size_t i, std::string& out, std::string fallback = {});
  bool Truth(size_t i, bool& out, bool fallback = false);

  void Return(Value v) { result = Operand::Of(std::move(v)); }
  void Return(double d);   // #NUM! when not finite
  void Fail(ErrorCode e) { result = Operand::Of(Value::Err(e)); }
  void ReturnRef(const Ref& r, bool dynamic) { result = Operand::OfRef(r, dynamic); }
  void ReturnOperand(const Operand& o) { result = o; }
};

// ---- shared rules (fn_common.cpp) ------------------------------------------

// One value of an operand: references by implicit intersection with the
// formula's own cell, arrays by their first value.
Value ScalarOf(const Env& env, const Operand& o);
// A value as a number: empty 0, TRUE 1, text that reads as a number (also
// "1,234", "50%", "$12", "(5)", dates and times); other text #VALUE!.
Value ToNumber(const Value& v, bool date1904);
std::optional<double> TextToNumber(std::string_view text, bool date1904);
// A value as text: numbers as the grid shows them in General.
std::string ToText(const Value& v);
// A value as TRUE/FALSE: text "TRUE"/"FALSE" too; other text #VALUE!.
Value ToTruth(const Value& v);

// The numbers SUM and its kind take from their arguments `from` on: in
// references and arrays only numbers (an error stops everything); typed
// values as ToNumber gives them. f(double) for each; false, with the
// error as the result, on an error.
template <typename F>
bool ForEachNumber(Call& c, size_t from, F f, size_t to = SIZE_MAX) {
  for (size_t i = from; i < c.argc && i < to; ++i) {
    const Operand& o = c.args[i];
    if (o.missing) continue;
    Value error;
    bool failed = false;
    if (o.kind == Operand::Kind::Ref) {
      c.env.ForEachStored(o, [&](int, int, const Value& v) {
        if (failed) return;
        if (v.kind == Value::Kind::Number) f(v.number);
        else if (v.kind == Value::Kind::Error) error = v, failed = true;
      });
    } else if (o.kind == Operand::Kind::Array) {
      for (const Value& v : o.array->v) {
        if (v.kind == Value::Kind::Number) f(v.number);
        else if (v.kind == Value::Kind::Error) {
          error = v, failed = true;
          break;
        }
      }
    } else {
      Value n = ToNumber(o.value, c.env.Date1904());
      if (n.kind == Value::Kind::Error) error = n, failed = true;
      else f(n.number);
    }
    if (failed) {
      c.Return(error);
      return false;
    }
  }
  return true;
}
// The same, gathered into a list.
bool Numbers(Call& c, size_t from, std::vector<double>& out, size_t to = SIZE_MAX);

// x rounded to `digits` places (negative: left of the point), halves away
// from zero (mode 0), away from zero (1) or toward it (-1). A hair of slack
// lets 2.675, stored as 2.67499..., round as typed.
double RoundDigits(double x, int digits, int mode);

// Every value of an operand with its place in it, row after row, empty
// cells included: f(row, col, value). References are walked cell by cell.
template <typename F>
void ForEachValue(const Env& env, const Operand& o, F f) {
  if (o.kind == Operand::Kind::Ref) {
    if (!env.Readable(o)) return;
    for (int r = o.ref.r.top; r <= o.ref.r.bottom; ++r)
      for (int col = o.ref.r.left; col <= o.ref.r.right; ++col)
        f(r - o.ref.r.top, col - o.ref.r.left, env.Cell(o.ref.sheet, r, col));
  } else if (o.kind == Operand::Kind::Array) {
    for (int r = 0; r < o.array->rows; ++r)
      for (int col = 0; col < o.array->cols; ++col) f(r, col, o.array->At(r, col));
  } else {
    f(0, 0, o.value);
  }
}
// Rows and columns of an operand (1 by 1 for a value).
int RowsOf(const Operand& o);
int ColsOf(const Operand& o);
// The value at (r, c) of an operand, counted from its top left.
Value ValueAt(const Env& env, const Operand& o, int r, int c);
// An operand as an array of values; null past kMaxArrayCells.
std::shared_ptr<const Array> ArrayOf(const Env& env, const Operand& o);

// Sorting order of lookups and comparisons: numbers, then text (ignoring
// case), then truth values. Negative, zero or positive.
int CompareValues(const Value& a, const Value& b);

// The longest text a formula makes: a longer one is #VALUE!.
constexpr size_t kMaxTextChars = 32767;
size_t CharCount(std::string_view utf8);

// Text as code points and back; case folded for comparisons.
std::u32string Utf32(std::string_view s);
std::string Utf8(std::u32string_view s);
char32_t FoldCase(char32_t c);
char32_t UpperCase(char32_t c);
std::u32string Folded(std::string_view s);
// A pattern with * (any run), ? (any one character) and ~ (the next
// character as it stands), ignoring case.
bool WildcardMatch(std::u32string_view pattern, std::u32string_view text);
bool HasWildcards(std::u32string_view pattern);

// What SUMIF and COUNTIF test each cell against: "5", ">=3", "<>x",
// "a*", "=" (empty cells) ...
class Criteria {
 public:
  Criteria(const Value& criteria, bool date1904);
  bool Matches(const Value& v) const;
  // Whether an empty cell passes: the cells a reference does not store.
  bool MatchesEmpty() const { return matchesEmpty_; }

 private:
  enum class Cmp : uint8_t { Eq, Ne, Lt, Le, Gt, Ge } cmp_ = Cmp::Eq;
  Value operand_;
  std::u32string folded_;
  bool wildcards_ = false;
  bool matchesEmpty_ = false;
};

// Day counts: 1 January 1900 is day 1 (with the day 60, 29 February 1900,
// the 1900 system has), or in the 1904 system 1 January 1904 is day 0.
std::optional<double> SerialOfDate(long long y, long long m, long long d, bool date1904);
// The date of a day count (the integer part); false for negative ones.
bool DateOfSerial(double serial, bool date1904, int& y, int& m, int& d);
// A date or time as a reader types it ("2024-01-15", "1/15/2024",
// "15-Jan-2024", "January 15, 2024", "13:30", "1:30 PM", both together);
// `dateOnly` and `timeOnly` say which parts were found.
std::optional<double> ParseDateTime(std::string_view text, bool date1904, bool* hasDate = nullptr,
                                    bool* hasTime = nullptr);

// ---- the functions, by family -----------------------------------------------

// fn_math.cpp
void Sum(Call&);
void Product(Call&);
void SumSq(Call&);
void Abs(Call&);
void Int(Call&);
void Sign(Call&);
void Sqrt(Call&);
void Exp(Call&);
void Ln(Call&);
void Log10(Call&);
void Log(Call&);
void Mod(Call&);
void Power(Call&);
void Round(Call&);
void RoundUp(Call&);
void RoundDown(Call&);
void Trunc(Call&);
void Ceiling(Call&);
void Floor(Call&);
void CeilingMath(Call&);
void FloorMath(Call&);
void Even(Call&);
void Odd(Call&);
void Fact(Call&);
void Combin(Call&);
void Pi(Call&);
void Rand(Call&);
void Sin(Call&);
void Cos(Call&);
void Tan(Call&);
void Asin(Call&);
void Acos(Call&);
void Atan(Call&);
void Atan2(Call&);
void Sinh(Call&);
void Cosh(Call&);
void Tanh(Call&);
void Asinh(Call&);
void Acosh(Call&);
void Atanh(Call&);
void Degrees(Call&);
void Radians(Call&);

// fn_stats.cpp
void Count(Call&);
void CountA(Call&);
void Average(Call&);
void Min(Call&);
void Max(Call&);
void Median(Call&);
void Mode(Call&);
void StDev(Call&);
void StDevP(Call&);
void Var(Call&);
void VarP(Call&);
void Large(Call&);
void Small(Call&);
void Rank(Call&);

// fn_conditional.cpp
void SumIf(Call&);
void CountIf(Call&);
void CountBlank(Call&);
void SumProduct(Call&);

// fn_logic.cpp (logic and information)
void If(Call&);
void And(Call&);
void Or(Call&);
void Not(Call&);
void True(Call&);
void False(Call&);
void Na(Call&);
void IsNa(Call&);
void IsError(Call&);
void IsErr(Call&);
void IsBlank(Call&);
void IsNumber(Call&);
void IsText(Call&);
void IsNonText(Call&);
void IsLogical(Call&);
void IsRef(Call&);
void N(Call&);
void T(Call&);
void Type(Call&);
void ErrorType(Call&);

// fn_lookup.cpp
void VLookup(Call&);
void HLookup(Call&);
void Lookup(Call&);
void Index(Call&);
void Match(Call&);
void Choose(Call&);
void Row(Call&);
void Column(Call&);
void Rows(Call&);
void Columns(Call&);
void Offset(Call&);
void Indirect(Call&);

// fn_date.cpp
void Date(Call&);
void Time(Call&);
void Today(Call&);
void Now(Call&);
void Year(Call&);
void Month(Call&);
void Day(Call&);
void Hour(Call&);
void Minute(Call&);
void Second(Call&);
void Weekday(Call&);
void DateValue(Call&);
void TimeValue(Call&);
void Days360(Call&);

// fn_text.cpp
void Len(Call&);
void Upper(Call&);
void Lower(Call&);
void Proper(Call&);
void Trim(Call&);
void Left(Call&);
void Right(Call&);
void Mid(Call&);
void Concatenate(Call&);
void Find(Call&);
void Search(Call&);
void Substitute(Call&);
void Replace(Call&);
void Rept(Call&);
void TextFormat(Call&);
void ValueOf(Call&);
void Exact(Call&);
void Char(Call&);
void Code(Call&);
void Fixed(Call&);
void Dollar(Call&);

// fn_finance.cpp
void Pmt(Call&);
void Pv(Call&);
void Fv(Call&);
void Npv(Call&);
void Rate(Call&);
void Nper(Call&);
void Irr(Call&);

}  // namespace sheet::fn
