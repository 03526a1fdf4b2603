// Loans and investments: payments, present and future values, periods,
// rates, net present value and internal rate of return. Money paid out is
// negative, money received positive; `type` 1 pays at the start of each
// period, 0 (the default) at its end.
#include "sheet/functions.h"

namespace sheet::fn {

namespace {

// What the periods grow to: (1 + rate)^periods, and the annuity factor
// ((1 + rate)^periods - 1) / rate, which is `periods` at rate 0.
struct Growth {
  double q, annuity;
  Growth(double rate, double periods)
      : q(std::pow(1 + rate, periods)), annuity(rate == 0 ? periods : std::expm1(periods * std::log1p(rate)) / rate) {}
};

// The balance left after all periods: zero when the five agree.
double Balance(double rate, double periods, double pmt, double pv, double fv, bool atStart) {
  Growth g(rate, periods);
  return pv * g.q + pmt * (1 + rate * atStart) * g.annuity + fv;
}

// Newton's method on f from `guess`; its slope by a small difference.
template <typename F>
std::optional<double> Solve(F f, double guess) {
  double r = guess;
  for (int i = 0; i < 100; ++i) {
    const double y = f(r);
    if (!std::isfinite(y)) return std::nullopt;
    const double h = 1e-7 * std::max(1.0, std::fabs(r));
    const double slope = (f(r + h) - f(r - h)) / (2 * h);
    if (slope == 0 || !std::isfinite(slope)) return std::nullopt;
    const double next = r - y / slope;
    if (!std::isfinite(next) || next <= -1) return std::nullopt;
    if (std::fabs(next - r) < 1e-12 * std::max(1.0, std::fabs(next))) return next;
    r = next;
  }
  return std::nullopt;
}

}  // namespace

void Pmt(Call& c) {
  double rate, n, pv, fv;
  bool start;
  if (!c.Number(0, rate) || !c.Number(1, n) || !c.Number(2, pv) || !c.Number(3, fv, 0) || !c.Truth(4, start, false)) return;
  if (n == 0) return c.Fail(ErrorCode::Num);
  Growth g(rate, n);
  c.Return(-(pv * g.q + fv) / ((1 + rate * start) * g.annuity));
}

void Pv(Call& c) {
  double rate, n, pmt, fv;
  bool start;
  if (!c.Number(0, rate) || !c.Number(1, n) || !c.Number(2, pmt) || !c.Number(3, fv, 0) || !c.Truth(4, start, false)) return;
  Growth g(rate, n);
  if (g.q == 0) return c.Fail(ErrorCode::Num);
  c.Return(-(fv + pmt * (1 + rate * start) * g.annuity) / g.q);
}

void Fv(Call& c) {
  double rate, n, pmt, pv;
  bool start;
  if (!c.Number(0, rate) || !c.Number(1, n) || !c.Number(2, pmt) || !c.Number(3, pv, 0) || !c.Truth(4, start, false)) return;
  Growth g(rate, n);
  c.Return(-(pv * g.q + pmt * (1 + rate * start) * g.annuity));
}

void Nper(Call& c) {
  double rate, pmt, pv, fv;
  bool start;
  if (!c.Number(0, rate) || !c.Number(1, pmt) || !c.Number(2, pv) || !c.Number(3, fv, 0) || !c.Truth(4, start, false)) return;
  if (rate == 0) {
    if (pmt == 0) return c.Fail(ErrorCode::Num);
    return c.Return(-(pv + fv) / pmt);
  }
  if (rate <= -1) return c.Fail(ErrorCode::Num);
  const double a = pmt * (1 + rate * start) / rate;
  const double ratio = (a - fv) / (a + pv);
  if (!(ratio > 0)) return c.Fail(ErrorCode::Num);
  c.Return(std::log(ratio) / std::log1p(rate));
}

// NPV(rate, values...): each value one period later than the one before,
// the first at the end of the first period.
void Npv(Call& c) {
  double rate;
  if (!c.Number(0, rate)) return;
  if (rate == -1) return c.Fail(ErrorCode::Div0);
  double sum = 0, factor = 1;
  if (ForEachNumber(c, 1, [&](double x) {
        factor /= 1 + rate;
        sum += x * factor;
      }))
    c.Return(sum);
}

void Rate(Call& c) {
  double n, pmt, pv, fv, guess;
  bool start;
  if (!c.Number(0, n) || !c.Number(1, pmt) || !c.Number(2, pv) || !c.Number(3, fv, 0) || !c.Truth(4, start, false) ||
      !c.Number(5, guess, 0.1))
    return;
  if (n <= 0) return c.Fail(ErrorCode::Num);
  auto r = Solve([&](double rate) { return Balance(rate, n, pmt, pv, fv, start); }, guess);
  if (!r) return c.Fail(ErrorCode::Num);
  c.Return(*r);
}

// IRR(values[, guess]): the rate at which the values, one period apart,
// are worth nothing now; there must be money both paid and received.
void Irr(Call& c) {
  std::vector<double> xs;
  double guess;
  if (!Numbers(c, 0, xs, 1) || !c.Number(1, guess, 0.1)) return;
  const bool paid = std::any_of(xs.begin(), xs.end(), [](double x) { return x < 0; });
  const bool received = std::any_of(xs.begin(), xs.end(), [](double x) { return x > 0; });
  if (!paid || !received) return c.Fail(ErrorCode::Num);
  auto r = Solve(
      [&](double rate) {
        double sum = 0, factor = 1;
        for (double x : xs) {
          sum += x * factor;
          factor /= 1 + rate;
        }
        return sum;
      },
      guess);
  if (!r) return c.Fail(ErrorCode::Num);
  c.Return(*r);
}

}  // namespace sheet::fn
