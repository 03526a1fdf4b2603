// Sums and counts over the cells that pass a test, and SUMPRODUCT.
#include "sheet/functions.h"

namespace sheet::fn {

namespace {

// f(dr, dc) for each cell of the reference `range` that passes `test`, at
// its distance from the top left. Cells not stored are empty: they are
// visited only when an empty cell passes.
template <typename F>
void ForEachMatch(const Env& env, const Operand& range, const Criteria& test, F f) {
  const Range& r = range.ref.r;
  if (test.MatchesEmpty()) {
    ForEachValue(env, range, [&](int dr, int dc, const Value& v) {
      if (test.Matches(v)) f(dr, dc);
    });
    return;
  }
  env.ForEachStored(range, [&](int row, int col, const Value& v) {
    if (test.Matches(v)) f(row - r.top, col - r.left);
  });
}

}  // namespace

void SumIf(Call& c) {
  if (c[0].kind != Operand::Kind::Ref) return c.Fail(ErrorCode::Value);
  Value criteria = c.Arg(1);
  if (criteria.kind == Value::Kind::Error) return c.Return(criteria);
  // The cells summed: as many as the tested ones, from the top left of the
  // third argument when there is one.
  Operand sums = c[0];
  if (c.Given(2)) {
    if (c[2].kind != Operand::Kind::Ref) return c.Fail(ErrorCode::Value);
    sums = c[2];
    Range& r = sums.ref.r;
    const Range given = r;
    r.bottom = std::min(kMaxRows - 1, r.top + c[0].ref.r.Rows() - 1);
    r.right = std::min(kMaxCols - 1, r.left + c[0].ref.r.Cols() - 1);
    // Cells past the ones written are not among the formula's precedents:
    // they are read as cells named while calculating.
    if (r.bottom > given.bottom || r.right > given.right) sums.dynamic = true;
  }
  if (!c.env.Readable(c[0]) || !c.env.Readable(sums)) return;
  const Criteria test(criteria, c.env.Date1904());
  double sum = 0;
  Value error;
  ForEachMatch(c.env, c[0], test, [&](int dr, int dc) {
    const Range& r = sums.ref.r;
    if (r.top + dr > r.bottom || r.left + dc > r.right) return;
    const Value& v = c.env.Cell(sums.ref.sheet, r.top + dr, r.left + dc);
    if (v.kind == Value::Kind::Number) sum += v.number;
    else if (v.kind == Value::Kind::Error && error.IsEmpty()) error = v;
  });
  if (!error.IsEmpty()) return c.Return(error);
  c.Return(sum);
}

void CountIf(Call& c) {
  if (c[0].kind != Operand::Kind::Ref) return c.Fail(ErrorCode::Value);
  Value criteria = c.Arg(1);
  if (criteria.kind == Value::Kind::Error) return c.Return(criteria);
  const Criteria test(criteria, c.env.Date1904());
  double count = 0;
  if (test.MatchesEmpty()) {
    // The cells not stored pass without being visited.
    const Range& r = c[0].ref.r;
    double stored = 0;
    c.env.ForEachStored(c[0], [&](int, int, const Value& v) {
      ++stored;
      count += test.Matches(v);
    });
    count += double(r.Rows()) * double(r.Cols()) - stored;
  } else {
    ForEachMatch(c.env, c[0], test, [&](int, int) { ++count; });
  }
  c.Return(count);
}

// Empty cells and cells holding empty text.
void CountBlank(Call& c) {
  if (c[0].kind != Operand::Kind::Ref) return c.Fail(ErrorCode::Value);
  const Range& r = c[0].ref.r;
  double filled = 0;
  c.env.ForEachStored(c[0], [&](int, int, const Value& v) {
    filled += !(v.IsEmpty() || (v.kind == Value::Kind::Text && v.text.empty()));
  });
  c.Return(double(r.Rows()) * double(r.Cols()) - filled);
}

// The sum of the products of the arguments' values place by place; values
// that are not numbers count as 0, and all arguments have one shape.
void SumProduct(Call& c) {
  std::vector<std::shared_ptr<const Array>> arrays;
  for (size_t i = 0; i < c.argc; ++i) {
    if (c[i].missing) return c.Fail(ErrorCode::Value);
    if (c[i].IsError()) return c.Return(c[i].value);
    if (!c.env.Readable(c[i])) return;
    auto a = ArrayOf(c.env, c[i]);
    if (!a) return c.Fail(ErrorCode::Num);
    if (!arrays.empty() && (a->rows != arrays[0]->rows || a->cols != arrays[0]->cols)) return c.Fail(ErrorCode::Value);
    arrays.push_back(std::move(a));
  }
  double sum = 0;
  const size_t n = arrays[0]->v.size();
  for (size_t k = 0; k < n; ++k) {
    double product = 1;
    for (const auto& a : arrays) {
      const Value& v = a->v[k];
      if (v.kind == Value::Kind::Error) return c.Return(v);
      product *= v.kind == Value::Kind::Number ? v.number : 0;
    }
    sum += product;
  }
  c.Return(sum);
}

}  // namespace sheet::fn
