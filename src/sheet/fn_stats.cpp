// Counts, averages, spreads and order statistics.
#include <algorithm>

#include "sheet/functions.h"

namespace sheet::fn {

namespace {

// Sum of squared distances from the mean, in two passes for accuracy.
double SquaredDeviations(const std::vector<double>& xs) {
  double mean = 0;
  for (double x : xs) mean += x;
  mean /= double(xs.size());
  double sum = 0;
  for (double x : xs) sum += (x - mean) * (x - mean);
  return sum;
}

void Spread(Call& c, bool sample, bool root) {
  std::vector<double> xs;
  if (!Numbers(c, 0, xs)) return;
  if (xs.size() < (sample ? 2u : 1u)) return c.Fail(ErrorCode::Div0);
  const double v = SquaredDeviations(xs) / double(sample ? xs.size() - 1 : xs.size());
  c.Return(root ? std::sqrt(v) : v);
}

void Nth(Call& c, bool largest) {
  std::vector<double> xs;
  double k;
  if (!Numbers(c, 0, xs, 1) || !c.Number(1, k)) return;
  // A fractional k counts up to the next place.
  const double place = std::ceil(k - 1e-12);
  if (place < 1 || place > double(xs.size())) return c.Fail(ErrorCode::Num);
  auto nth = xs.begin() + std::ptrdiff_t(place - 1);
  if (largest) std::nth_element(xs.begin(), nth, xs.end(), std::greater<double>());
  else std::nth_element(xs.begin(), nth, xs.end());
  c.Return(*nth);
}

}  // namespace

// Numbers anywhere, and typed values that read as numbers; errors and other
// text are passed over.
void Count(Call& c) {
  double count = 0;
  for (size_t i = 0; i < c.argc; ++i) {
    const Operand& o = c[i];
    if (o.missing) continue;
    if (o.kind == Operand::Kind::Value) {
      const Value& v = o.value;
      if (v.kind == Value::Kind::Number || v.kind == Value::Kind::Bool ||
          (v.kind == Value::Kind::Text && TextToNumber(v.text, c.env.Date1904())))
        ++count;
    } else if (o.kind == Operand::Kind::Ref) {
      c.env.ForEachStored(o, [&](int, int, const Value& v) { count += v.kind == Value::Kind::Number; });
    } else {
      for (const Value& v : o.array->v) count += v.kind == Value::Kind::Number;
    }
  }
  c.Return(count);
}

// Every value that is not an empty cell.
void CountA(Call& c) {
  double count = 0;
  for (size_t i = 0; i < c.argc; ++i) {
    const Operand& o = c[i];
    if (o.missing) continue;
    if (o.kind == Operand::Kind::Value) count += !o.value.IsEmpty();
    else if (o.kind == Operand::Kind::Ref) c.env.ForEachStored(o, [&](int, int, const Value& v) { count += !v.IsEmpty(); });
    else for (const Value& v : o.array->v) count += !v.IsEmpty();
  }
  c.Return(count);
}

void Average(Call& c) {
  double sum = 0, count = 0;
  if (!ForEachNumber(c, 0, [&](double x) { sum += x, ++count; })) return;
  if (count == 0) return c.Fail(ErrorCode::Div0);
  c.Return(sum / count);
}

void Min(Call& c) {
  std::optional<double> m;
  if (ForEachNumber(c, 0, [&](double x) { m = m ? std::min(*m, x) : x; })) c.Return(m.value_or(0));
}

void Max(Call& c) {
  std::optional<double> m;
  if (ForEachNumber(c, 0, [&](double x) { m = m ? std::max(*m, x) : x; })) c.Return(m.value_or(0));
}

void Median(Call& c) {
  std::vector<double> xs;
  if (!Numbers(c, 0, xs)) return;
  if (xs.empty()) return c.Fail(ErrorCode::Num);
  const size_t half = xs.size() / 2;
  std::nth_element(xs.begin(), xs.begin() + std::ptrdiff_t(half), xs.end());
  double m = xs[half];
  if (xs.size() % 2 == 0) m = (m + *std::max_element(xs.begin(), xs.begin() + std::ptrdiff_t(half))) / 2;
  c.Return(m);
}

// The most frequent number; among equally frequent ones the first met.
void Mode(Call& c) {
  std::vector<double> xs;
  if (!Numbers(c, 0, xs)) return;
  std::vector<std::pair<double, size_t>> sorted;   // value, first place
  for (size_t i = 0; i < xs.size(); ++i) sorted.emplace_back(xs[i], i);
  std::sort(sorted.begin(), sorted.end());
  size_t bestCount = 1, bestFirst = SIZE_MAX;
  double best = 0;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i, first = sorted[i].second;
    while (j < sorted.size() && sorted[j].first == sorted[i].first) first = std::min(first, sorted[j++].second);
    const size_t count = j - i;
    if (count > bestCount || (count == bestCount && count > 1 && first < bestFirst)) {
      bestCount = count, bestFirst = first, best = sorted[i].first;
    }
    i = j;
  }
  if (bestFirst == SIZE_MAX) return c.Fail(ErrorCode::NA);
  c.Return(best);
}

void StDev(Call& c) { Spread(c, true, true); }
void StDevP(Call& c) { Spread(c, false, true); }
void Var(Call& c) { Spread(c, true, false); }
void VarP(Call& c) { Spread(c, false, false); }
void Large(Call& c) { Nth(c, true); }
void Small(Call& c) { Nth(c, false); }

// The place of a number among the numbers of a reference: 1 for the
// largest (or, with a nonzero order, the smallest); equal numbers share one.
void Rank(Call& c) {
  double x, order;
  std::vector<double> xs;
  if (!c.Number(0, x) || !Numbers(c, 1, xs, 2) || !c.Number(2, order, 0)) return;
  size_t before = 0;
  bool found = false;
  for (double y : xs) {
    found = found || y == x;
    before += order == 0 ? y > x : y < x;
  }
  if (!found) return c.Fail(ErrorCode::NA);
  c.Return(double(before + 1));
}

}  // namespace sheet::fn
