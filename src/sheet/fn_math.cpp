// Arithmetic, rounding and trigonometry.
#include <random>

#include "sheet/functions.h"

namespace sheet::fn {

namespace {

// One number in, one out; `f` says whether the number is in its domain.
template <typename F>
void Unary(Call& c, F f) {
  double x;
  if (!c.Number(0, x)) return;
  f(x);
}

// A quotient that is a whole number but for the last bits of a double
// (2.2 / 0.1 = 22.000000000000004) counts as that whole number.
double NearWhole(double q) {
  const double r = std::round(q);
  return std::fabs(q - r) <= 1e-12 * std::max(1.0, std::fabs(q)) ? r : q;
}

void RoundBy(Call& c, int mode) {
  double x, digits;
  if (!c.Number(0, x) || !c.Number(1, digits)) return;
  if (std::fabs(digits) > 300) return c.Fail(ErrorCode::Num);
  c.Return(RoundDigits(x, int(std::trunc(digits)), mode));
}

// CEILING and FLOOR: the multiple of the step above the number (CEILING)
// or below it; with a negative step, further from zero or nearer. A
// positive number takes no negative step.
void ToMultiple(Call& c, bool up) {
  double x, step;
  if (!c.Number(0, x) || !c.Number(1, step)) return;
  if (x == 0) return c.Return(0.0);
  if (step == 0) return up ? c.Return(0.0) : c.Fail(ErrorCode::Div0);
  if (x > 0 && step < 0) return c.Fail(ErrorCode::Num);
  const double q = NearWhole(x / step);
  c.Return((up ? std::ceil(q) : std::floor(q)) * step);
}

// CEILING.MATH and FLOOR.MATH (number[, step[, mode]]): to a multiple of
// the step's size (1 when not given; 0 gives 0), up or down; a negative
// number with a mode other than 0 goes the other way (down away from zero,
// up toward it).
void ToMultipleMath(Call& c, bool up) {
  double x, step, mode;
  if (!c.Number(0, x) || !c.Number(1, step, 1) || !c.Number(2, mode, 0)) return;
  step = std::fabs(step);
  if (x == 0 || step == 0) return c.Return(0.0);
  if (x < 0 && mode != 0) up = !up;
  const double q = NearWhole(x / step);
  c.Return((up ? std::ceil(q) : std::floor(q)) * step);
}

}  // namespace

void Sum(Call& c) {
  double sum = 0;
  if (ForEachNumber(c, 0, [&](double x) { sum += x; })) c.Return(sum);
}

void Product(Call& c) {
  double product = 1;
  size_t count = 0;
  if (ForEachNumber(c, 0, [&](double x) { product *= x, ++count; })) c.Return(count ? product : 0.0);
}

void SumSq(Call& c) {
  double sum = 0;
  if (ForEachNumber(c, 0, [&](double x) { sum += x * x; })) c.Return(sum);
}

void Abs(Call& c) { Unary(c, [&](double x) { c.Return(std::fabs(x)); }); }
void Int(Call& c) { Unary(c, [&](double x) { c.Return(std::floor(x)); }); }
void Sign(Call& c) { Unary(c, [&](double x) { c.Return(x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0); }); }
void Sqrt(Call& c) { Unary(c, [&](double x) { x < 0 ? c.Fail(ErrorCode::Num) : c.Return(std::sqrt(x)); }); }
void Exp(Call& c) { Unary(c, [&](double x) { c.Return(std::exp(x)); }); }
void Ln(Call& c) { Unary(c, [&](double x) { x <= 0 ? c.Fail(ErrorCode::Num) : c.Return(std::log(x)); }); }
void Log10(Call& c) { Unary(c, [&](double x) { x <= 0 ? c.Fail(ErrorCode::Num) : c.Return(std::log10(x)); }); }

void Log(Call& c) {
  double x, base;
  if (!c.Number(0, x) || !c.Number(1, base, 10)) return;
  if (x <= 0 || base <= 0) return c.Fail(ErrorCode::Num);
  if (base == 1) return c.Fail(ErrorCode::Div0);
  c.Return(std::log(x) / std::log(base));
}

void Mod(Call& c) {
  double x, y;
  if (!c.Number(0, x) || !c.Number(1, y)) return;
  if (y == 0) return c.Fail(ErrorCode::Div0);
  c.Return(x - y * std::floor(NearWhole(x / y)));
}

void Power(Call& c) {
  double x, y;
  if (!c.Number(0, x) || !c.Number(1, y)) return;
  if (x == 0 && y == 0) return c.Fail(ErrorCode::Num);
  if (x == 0 && y < 0) return c.Fail(ErrorCode::Div0);
  c.Return(std::pow(x, y));
}

void Round(Call& c) { RoundBy(c, 0); }
void RoundUp(Call& c) { RoundBy(c, 1); }
void RoundDown(Call& c) { RoundBy(c, -1); }

void Trunc(Call& c) {
  double x, digits;
  if (!c.Number(0, x) || !c.Number(1, digits, 0)) return;
  if (std::fabs(digits) > 300) return c.Fail(ErrorCode::Num);
  c.Return(RoundDigits(x, int(std::trunc(digits)), -1));
}

void Ceiling(Call& c) { ToMultiple(c, true); }
void Floor(Call& c) { ToMultiple(c, false); }
void CeilingMath(Call& c) { ToMultipleMath(c, true); }
void FloorMath(Call& c) { ToMultipleMath(c, false); }

void Even(Call& c) {
  Unary(c, [&](double x) {
    double a = std::ceil(std::fabs(x));
    if (std::fmod(a, 2) != 0) a += 1;
    c.Return(std::copysign(a, x));
  });
}

void Odd(Call& c) {
  Unary(c, [&](double x) {
    double a = std::ceil(std::fabs(x));
    if (std::fmod(a, 2) == 0) a += 1;
    c.Return(x < 0 ? -a : a);
  });
}

void Fact(Call& c) {
  Unary(c, [&](double x) {
    x = std::trunc(x);
    if (x < 0 || x > 170) return c.Fail(ErrorCode::Num);
    double f = 1;
    for (int i = 2; i <= int(x); ++i) f *= i;
    c.Return(f);
  });
}

void Combin(Call& c) {
  double n, k;
  if (!c.Integer(0, n) || !c.Integer(1, k)) return;
  if (n < 0 || k < 0 || n < k) return c.Fail(ErrorCode::Num);
  k = std::min(k, n - k);
  if (k > 1030) return c.Fail(ErrorCode::Num);   // past any double
  double r = 1;
  for (int i = 1; i <= int(k); ++i) r = r * (n - k + i) / i;
  c.Return(r < 9007199254740992.0 ? std::round(r) : r);
}

void Pi(Call& c) { c.Return(M_PI); }

void Rand(Call& c) {
  // One generator per thread: formulas are calculated on several at once.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  c.Return(std::uniform_real_distribution<double>(0.0, 1.0)(engine));
}

void Sin(Call& c) { Unary(c, [&](double x) { c.Return(std::sin(x)); }); }
void Cos(Call& c) { Unary(c, [&](double x) { c.Return(std::cos(x)); }); }
void Tan(Call& c) { Unary(c, [&](double x) { c.Return(std::tan(x)); }); }
void Asin(Call& c) { Unary(c, [&](double x) { std::fabs(x) > 1 ? c.Fail(ErrorCode::Num) : c.Return(std::asin(x)); }); }
void Acos(Call& c) { Unary(c, [&](double x) { std::fabs(x) > 1 ? c.Fail(ErrorCode::Num) : c.Return(std::acos(x)); }); }
void Atan(Call& c) { Unary(c, [&](double x) { c.Return(std::atan(x)); }); }

void Atan2(Call& c) {
  double x, y;
  if (!c.Number(0, x) || !c.Number(1, y)) return;
  if (x == 0 && y == 0) return c.Fail(ErrorCode::Div0);
  c.Return(std::atan2(y, x));
}

void Sinh(Call& c) { Unary(c, [&](double x) { c.Return(std::sinh(x)); }); }
void Cosh(Call& c) { Unary(c, [&](double x) { c.Return(std::cosh(x)); }); }
void Tanh(Call& c) { Unary(c, [&](double x) { c.Return(std::tanh(x)); }); }
void Asinh(Call& c) { Unary(c, [&](double x) { c.Return(std::asinh(x)); }); }
void Acosh(Call& c) { Unary(c, [&](double x) { x < 1 ? c.Fail(ErrorCode::Num) : c.Return(std::acosh(x)); }); }
void Atanh(Call& c) { Unary(c, [&](double x) { std::fabs(x) >= 1 ? c.Fail(ErrorCode::Num) : c.Return(std::atanh(x)); }); }
void Degrees(Call& c) { Unary(c, [&](double x) { c.Return(x * 180 / M_PI); }); }
void Radians(Call& c) { Unary(c, [&](double x) { c.Return(x * M_PI / 180); }); }

}  // namespace sheet::fn
