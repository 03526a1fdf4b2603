// Truth values and what a value is: IF, AND, the IS functions, N, T, TYPE.
#include "sheet/functions.h"

namespace sheet::fn {

namespace {

// AND and OR: numbers and truth values count; in references text and empty
// cells are passed over, typed text must read TRUE or FALSE.
void Truths(Call& c, bool all) {
  // `result` starts at the value that changes nothing: true for AND, false for OR. With the values
  // 1 and 0, AND goes true, true, false and OR goes false, true, true. `any` records that at least
  // one value counted, since `result` alone can't show it.
  bool any = false, result = all;
  Value error;
  auto take = [&](bool t) {
    any = true;
    result = all ? result && t : result || t;
  };
  // Text and empty values match no branch and so leave `any` alone. Only the first error is kept.
  auto fromCell = [&](const Value& v) {
    if (v.kind == Value::Kind::Number) take(v.number != 0);
    else if (v.kind == Value::Kind::Bool) take(v.boolean);
    else if (v.kind == Value::Kind::Error && error.IsEmpty()) error = v;
  };
  // The loop stops at an error but not at a settled result, so AND(FALSE, x) still reports an
  // error found in x.
  for (size_t i = 0; i < c.argc && error.IsEmpty(); ++i) {
    const Operand& o = c[i];
    if (o.missing) continue;
    if (o.kind == Operand::Kind::Ref) c.env.ForEachStored(o, [&](int, int, const Value& v) { fromCell(v); });
    else if (o.kind == Operand::Kind::Array) for (const Value& v : o.array->v) fromCell(v);
    else if (o.value.kind != Value::Kind::Empty) {
      // ToTruth answers with an error value when it can't read a truth value, so the kind is
      // tested before `boolean` is used.
      Value t = ToTruth(o.value);
      if (t.kind == Value::Kind::Error) error = t;
      else take(t.boolean);
    }
  }
  if (!error.IsEmpty()) return c.Return(error);
  // With nothing counted, as for a range holding only text, the starting `result` would otherwise
  // pass for an answer.
  if (!any) return c.Fail(ErrorCode::Value);
  c.Return(Value::Bool(result));
}

// The test receives an error as an ordinary value, so ISERROR and its kind can answer TRUE or
// FALSE instead of passing the error on.
template <typename F>
void Is(Call& c, F test) {
  c.Return(Value::Bool(test(c.Arg(0))));
}

// The first cell of a reference, as N and T read theirs.
Value First(const Call& c) {
  const Operand& o = c[0];
  if (o.kind == Operand::Kind::Ref) return ValueAt(c.env, o, 0, 0);
  return ScalarOf(c.env, o);
}

}  // namespace

// The chosen argument is the result as it stands: a reference stays one.
void If(Call& c) {
  bool condition;
  if (!c.Truth(0, condition)) return;
  if (condition) {
    // An argument left blank gives 0, while one not written at all gives FALSE below: IF(FALSE,1,)
    // is 0 and IF(FALSE,1) is FALSE.
    if (c[1].missing) return c.Return(0.0);
    return c.ReturnOperand(c[1]);
  }
  if (c.argc < 3) return c.Return(Value::Bool(false));
  if (c[2].missing) return c.Return(0.0);
  c.ReturnOperand(c[2]);
}

void And(Call& c) { Truths(c, true); }
void Or(Call& c) { Truths(c, false); }

void Not(Call& c) {
  bool t;
  if (c.Truth(0, t)) c.Return(Value::Bool(!t));
}

void True(Call& c) { c.Return(Value::Bool(true)); }
void False(Call& c) { c.Return(Value::Bool(false)); }
void Na(Call& c) { c.Fail(ErrorCode::NA); }

void IsNa(Call& c) {
  Is(c, [](const Value& v) { return v.kind == Value::Kind::Error && v.error == ErrorCode::NA; });
}
void IsError(Call& c) {
  Is(c, [](const Value& v) { return v.kind == Value::Kind::Error; });
}
void IsErr(Call& c) {
  Is(c, [](const Value& v) { return v.kind == Value::Kind::Error && v.error != ErrorCode::NA; });
}
void IsBlank(Call& c) {
  Is(c, [](const Value& v) { return v.IsEmpty(); });
}
void IsNumber(Call& c) {
  Is(c, [](const Value& v) { return v.kind == Value::Kind::Number; });
}
void IsText(Call& c) {
  Is(c, [](const Value& v) { return v.kind == Value::Kind::Text; });
}
void IsNonText(Call& c) {
  Is(c, [](const Value& v) { return v.kind != Value::Kind::Text; });
}
void IsLogical(Call& c) {
  Is(c, [](const Value& v) { return v.kind == Value::Kind::Bool; });
}

// Looks at the operand itself, not the value behind it, so a reference to a cell holding an error
// is still TRUE.
void IsRef(Call& c) { c.Return(Value::Bool(c[0].kind == Operand::Kind::Ref)); }

void N(Call& c) {
  Value v = First(c);
  switch (v.kind) {
    case Value::Kind::Number: return c.Return(v);
    case Value::Kind::Bool: return c.Return(v.boolean ? 1.0 : 0.0);
    case Value::Kind::Error: return c.Return(v);
    // Text and empty values both end here.
    default: return c.Return(0.0);
  }
}

void T(Call& c) {
  Value v = First(c);
  if (v.kind == Value::Kind::Text || v.kind == Value::Kind::Error) return c.Return(v);
  c.Return(Value::Str(""));
}

// 1 number (an empty cell too), 2 text, 4 truth value, 16 error, 64 array.
void Type(Call& c) {
  // Tested before Arg, whose single value could not tell that the operand was an array.
  if (c[0].kind == Operand::Kind::Array) return c.Return(64.0);
  switch (c.Arg(0).kind) {
    case Value::Kind::Text: return c.Return(2.0);
    case Value::Kind::Bool: return c.Return(4.0);
    case Value::Kind::Error: return c.Return(16.0);
    default: return c.Return(1.0);
  }
}

void ErrorType(Call& c) {
  Value v = c.Arg(0);
  if (v.kind != Value::Kind::Error) return c.Fail(ErrorCode::NA);
  switch (v.error) {
    case ErrorCode::Null: return c.Return(1.0);
    case ErrorCode::Div0: return c.Return(2.0);
    case ErrorCode::Value: return c.Return(3.0);
    case ErrorCode::Ref: return c.Return(4.0);
    case ErrorCode::Name: return c.Return(5.0);
    case ErrorCode::Num: return c.Return(6.0);
    case ErrorCode::NA: return c.Return(7.0);
  }
  // Reached only by an error code outside the seven cases above.
  c.Fail(ErrorCode::NA);
}

}  // namespace sheet::fn
