// Finding values in tables and making references: VLOOKUP and its kind,
// INDEX, MATCH, CHOOSE, ROW and COLUMN, OFFSET and INDIRECT.
#include "sheet/functions.h"

namespace sheet::fn {

namespace {

// One row or column of a table operand, as a list of places.
struct Line {
  const Operand* table;
  bool across;   // along a row (HLOOKUP); else down a column
  int fixed;     // the row (across) or column (down) within the table
  int Size() const { return across ? ColsOf(*table) : RowsOf(*table); }
  Value At(const Env& env, int i) const {
    return across ? ValueAt(env, *table, fixed, i) : ValueAt(env, *table, i, fixed);
  }
};

// Only values of the lookup value's own kind are compared with it.
bool SameKind(const Value& a, const Value& b) {
  auto kind = [](const Value& v) { return v.kind == Value::Kind::Empty ? Value::Kind::Number : v.kind; };
  return kind(a) == kind(b);
}

bool Equal(const Value& want, const std::u32string& pattern, bool wildcards, const Value& v) {
  if (!SameKind(want, v) || v.IsEmpty()) return false;
  if (want.kind == Value::Kind::Text) {
    std::u32string f = Folded(v.text);
    return wildcards ? WildcardMatch(pattern, f) : f == pattern;
  }
  return CompareValues(want, v) == 0;
}

// The place of `want` in the line, or -1. `mode` 0: the first equal value
// (text may hold * ? ~); 1: the last value not above it before the first
// above it (the line sorted ascending); -1: the same, descending.
int Search(const Env& env, const Line& line, Value want, int mode) {
  if (want.IsEmpty()) want = Value::Num(0);
  const int n = line.Size();
  // A reference is walked only through the cells it stores.
  const Operand& t = *line.table;
  if (t.kind == Operand::Kind::Ref) {
    Operand part = t;
    Range& r = part.ref.r;
    if (line.across) r.top = r.bottom = r.top + line.fixed;
    else r.left = r.right = r.left + line.fixed;
    int found = -1;
    bool stop = false;
    std::u32string pattern = want.kind == Value::Kind::Text ? Folded(want.text) : std::u32string();
    const bool wildcards = mode == 0 && want.kind == Value::Kind::Text && HasWildcards(pattern);
    env.ForEachStored(part, [&](int row, int col, const Value& v) {
      if (stop) return;
      const int i = line.across ? col - t.ref.r.left : row - t.ref.r.top;
      if (mode == 0) {
        if (Equal(want, pattern, wildcards, v)) found = i, stop = true;
        return;
      }
      if (!SameKind(want, v) || v.IsEmpty()) return;
      const int c = CompareValues(v, want);
      if (mode > 0 ? c <= 0 : c >= 0) found = i;
      else stop = true;
    });
    return found;
  }
  std::u32string pattern = want.kind == Value::Kind::Text ? Folded(want.text) : std::u32string();
  const bool wildcards = mode == 0 && want.kind == Value::Kind::Text && HasWildcards(pattern);
  int found = -1;
  for (int i = 0; i < n; ++i) {
    Value v = line.At(env, i);
    if (mode == 0) {
      if (Equal(want, pattern, wildcards, v)) return i;
      continue;
    }
    if (!SameKind(want, v) || v.IsEmpty()) continue;
    const int c = CompareValues(v, want);
    if (mode > 0 ? c <= 0 : c >= 0) found = i;
    else break;
  }
  return found;
}

void TableLookup(Call& c, bool across) {
  Value want = c.Arg(0);
  if (want.kind == Value::Kind::Error) return c.Return(want);
  const Operand& table = c[1];
  if (table.IsError()) return c.Return(table.value);
  double index;
  bool sorted;
  if (!c.Integer(2, index) || !c.Truth(3, sorted, true)) return;
  if (index < 1) return c.Fail(ErrorCode::Value);
  if (index > (across ? RowsOf(table) : ColsOf(table))) return c.Fail(ErrorCode::Ref);
  if (!c.env.Readable(table)) return;
  const int at = Search(c.env, Line{&table, across, 0}, want, sorted ? 1 : 0);
  if (at < 0) return c.Fail(ErrorCode::NA);
  c.Return(across ? ValueAt(c.env, table, int(index) - 1, at) : ValueAt(c.env, table, at, int(index) - 1));
}

// A reference or array as written in R1C1 or A1 style text, with a sheet.
std::optional<Ref> ParseReference(const Env& env, std::string_view text, bool a1) {
  if (text.empty() || text.size() > 300) return std::nullopt;
  RefForm form{a1 ? RefStyle::A1 : RefStyle::R1C1, env.row, env.col};
  ParseResult p = ParseFormula(text, env.wb.Lookup(), form);
  if (!p.tree || (p.tree->kind != Node::Kind::Ref && p.tree->kind != Node::Kind::Area)) return std::nullopt;
  const Node& n = *p.tree;
  const RefPart& b = n.kind == Node::Kind::Area ? n.b : n.a;
  return Ref{n.sheet < 0 ? env.sheet : n.sheet, Range{n.a.row, n.a.col, b.row, b.col}};
}

}  // namespace

void VLookup(Call& c) { TableLookup(c, false); }
void HLookup(Call& c) { TableLookup(c, true); }

// LOOKUP(value, line[, results]): the last value not above it in a sorted
// line; without results, a table's first column (or row, when it is wider
// than tall) is searched and its last one answers.
void Lookup(Call& c) {
  Value want = c.Arg(0);
  if (want.kind == Value::Kind::Error) return c.Return(want);
  const Operand& where = c[1];
  if (where.IsError()) return c.Return(where.value);
  if (!c.env.Readable(where)) return;
  const bool across = ColsOf(where) > RowsOf(where);
  const int at = Search(c.env, Line{&where, across, 0}, want, 1);
  if (at < 0) return c.Fail(ErrorCode::NA);
  if (!c.Given(2)) {
    return c.Return(across ? ValueAt(c.env, where, RowsOf(where) - 1, at) : ValueAt(c.env, where, at, ColsOf(where) - 1));
  }
  const Operand& results = c[2];
  if (results.IsError()) return c.Return(results.value);
  if (!c.env.Readable(results)) return;
  const bool resultsAcross = RowsOf(results) == 1 && ColsOf(results) > 1;
  if (at >= (resultsAcross ? ColsOf(results) : RowsOf(results))) return c.Fail(ErrorCode::NA);
  c.Return(resultsAcross ? ValueAt(c.env, results, 0, at) : ValueAt(c.env, results, at, 0));
}

// INDEX(table, row[, column[, area]]): the cell at that place, a whole
// column for row 0, a whole row for column 0. A single row or column takes
// one number for either.
void Index(Call& c) {
  const Operand& t = c[0];
  if (t.IsError()) return c.Return(t.value);
  double row, col, area;
  if (!c.Integer(1, row) || !c.Integer(2, col, 0) || !c.Integer(3, area, 1)) return;
  const int rows = RowsOf(t), cols = ColsOf(t);
  if (!c.Given(2) && rows == 1 && cols > 1) std::swap(row, col);
  if (area != 1) return c.Fail(ErrorCode::Ref);
  if (row < 0 || col < 0) return c.Fail(ErrorCode::Value);
  if (row > rows || col > cols) return c.Fail(ErrorCode::Ref);
  if (t.kind == Operand::Kind::Ref) {
    Ref r = t.ref;
    if (row > 0) r.r.top = r.r.bottom = t.ref.r.top + int(row) - 1;
    if (col > 0) r.r.left = r.r.right = t.ref.r.left + int(col) - 1;
    return c.ReturnRef(r, t.dynamic);
  }
  if (row == 0 && rows > 1) return c.Fail(ErrorCode::Value);
  if (col == 0 && cols > 1) return c.Fail(ErrorCode::Value);
  c.Return(ValueAt(c.env, t, row > 0 ? int(row) - 1 : 0, col > 0 ? int(col) - 1 : 0));
}

// MATCH(value, line[, type]): the place (from 1) of the value in a single
// row or column; type 1 the last not above it (ascending), 0 the first
// equal, -1 the last not below it (descending).
void Match(Call& c) {
  Value want = c.Arg(0);
  if (want.kind == Value::Kind::Error) return c.Return(want);
  const Operand& where = c[1];
  if (where.IsError()) return c.Return(where.value);
  double type;
  if (!c.Number(2, type, 1)) return;
  if (RowsOf(where) > 1 && ColsOf(where) > 1) return c.Fail(ErrorCode::NA);
  if (!c.env.Readable(where)) return;
  const bool across = RowsOf(where) == 1 && ColsOf(where) > 1;
  const int at = Search(c.env, Line{&where, across, 0}, want, type > 0 ? 1 : type < 0 ? -1 : 0);
  if (at < 0) return c.Fail(ErrorCode::NA);
  c.Return(double(at + 1));
}

void Choose(Call& c) {
  double index;
  if (!c.Integer(0, index)) return;
  if (index < 1 || index >= double(c.argc)) return c.Fail(ErrorCode::Value);
  const Operand& chosen = c[size_t(index)];
  if (chosen.missing) return c.Return(0.0);
  c.ReturnOperand(chosen);
}

void Row(Call& c) {
  if (!c.Given(0)) return c.Return(double(c.env.row + 1));
  if (c[0].IsError()) return c.Return(c[0].value);
  if (c[0].kind != Operand::Kind::Ref) return c.Fail(ErrorCode::Value);
  c.Return(double(c[0].ref.r.top + 1));
}

void Column(Call& c) {
  if (!c.Given(0)) return c.Return(double(c.env.col + 1));
  if (c[0].IsError()) return c.Return(c[0].value);
  if (c[0].kind != Operand::Kind::Ref) return c.Fail(ErrorCode::Value);
  c.Return(double(c[0].ref.r.left + 1));
}

void Rows(Call& c) {
  if (c[0].IsError()) return c.Return(c[0].value);
  c.Return(double(RowsOf(c[0])));
}

void Columns(Call& c) {
  if (c[0].IsError()) return c.Return(c[0].value);
  c.Return(double(ColsOf(c[0])));
}

// OFFSET(reference, rows, columns[, height[, width]]): the cells that far
// from the reference, as tall and wide as it unless told.
void Offset(Call& c) {
  const Operand& base = c[0];
  if (base.IsError()) return c.Return(base.value);
  if (base.kind != Operand::Kind::Ref) return c.Fail(ErrorCode::Value);
  double rows, cols, height, width;
  if (!c.Integer(1, rows) || !c.Integer(2, cols) || !c.Integer(3, height, base.ref.r.Rows()) ||
      !c.Integer(4, width, base.ref.r.Cols()))
    return;
  if (c.argc > 3 && c[3].missing) height = base.ref.r.Rows();
  if (c.argc > 4 && c[4].missing) width = base.ref.r.Cols();
  if (height < 1 || width < 1) return c.Fail(ErrorCode::Ref);
  const double top = base.ref.r.top + rows, left = base.ref.r.left + cols;
  const double bottom = top + height - 1, right = left + width - 1;
  if (top < 0 || left < 0 || bottom >= kMaxRows || right >= kMaxCols) return c.Fail(ErrorCode::Ref);
  c.ReturnRef(Ref{base.ref.sheet, Range{int(top), int(left), int(bottom), int(right)}}, true);
}

// INDIRECT(text[, a1]): the reference the text names, in A1 style or, when
// a1 is FALSE, R1C1 style counted from the formula's own cell.
void Indirect(Call& c) {
  std::string text;
  bool a1;
  if (!c.String(0, text) || !c.Truth(1, a1, true)) return;
  auto ref = ParseReference(c.env, text, a1);
  if (!ref) return c.Fail(ErrorCode::Ref);
  c.ReturnRef(*ref, true);
}

}  // namespace sheet::fn
