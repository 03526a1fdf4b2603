// Recalculation: every formula cell is visited once, its precedents first
// (a depth-first walk with an explicit stack, so a chain of ten thousand
// formulas needs no deep recursion). A cell met again while its own walk is
// still open closes a circle: every cell on that circle gets #REF!, and the
// walk goes on, so a circular sheet never hangs.
//
// OFFSET and INDIRECT name their cells only as they run, so the tree does
// not tell their precedents: such a formula is calculated in the walk's
// order, and when it reads formula cells not calculated yet, its result is
// dropped, those cells become its precedents, and it is calculated again
// after them (a circle through them closes as any other).
//
// A formula is calculated by walking its tree with a stack of its own, each
// node's arguments before the node (functions.h), whatever the tree's depth.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>

#include "sheet/functions.h"
#include "sheet/parts.h"
#include "sheet/workbook.h"

namespace sheet {

namespace fn {

const Value& Env::Cell(int sheetIndex, int r, int c) const {
  static const Value kEmpty;
  if (sheetIndex < 0 || size_t(sheetIndex) >= wb.sheets.size() || r < 0 || r >= kMaxRows || c < 0 || c >= kMaxCols)
    return kEmpty;
  const auto& cells = wb.sheets[size_t(sheetIndex)].cells;
  const uint32_t key = CellKey(r, c);
  auto it = sheetIndex == sheet ? cells.lower_bound(key, near) : cells.lower_bound(key);
  return it != cells.end() && it->first == key ? it->second.value : kEmpty;
}

}  // namespace fn

namespace {

using fn::Operand;

struct Area {
  int sheet;
  Range r;
};

enum : uint8_t { Open = 1, Done = 2, Circular = 4 };

// The moment of a recalculation as a day count of the 1900 system, local
// time: every NOW and TODAY of one recalculation sees the same.
double Now() {
  using Clock = std::chrono::system_clock;
  const Clock::time_point now = Clock::now();
  const std::time_t seconds = Clock::to_time_t(now);
  const double fraction = std::chrono::duration<double>(now - Clock::from_time_t(seconds)).count();
  std::tm tm{};
  localtime_r(&seconds, &tm);
  auto day = fn::SerialOfDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, false);
  return day.value_or(0) + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + fraction) / 86400;
}

// The formula cells of each sheet in key order; a formula cell's number is
// its sheet's base plus its place there. Shared by the calculators of one
// recalculation: each formula's state is written by one of them at a time.
struct Formulas {
  struct Sheet {
    size_t base = 0;
    std::vector<uint32_t> keys;
  };
  std::vector<Sheet> sheets;
  std::vector<Cell*> cells;
  std::vector<int> sheetOf;
  std::vector<uint32_t> placeOf;   // a formula cell's place in its sheet's cells
  std::vector<uint8_t> state;
  double now = Now();

  Formulas(Workbook& wb, const std::vector<std::optional<std::vector<uint32_t>>>& places) {
    sheets.resize(wb.sheets.size());
    for (size_t s = 0; s < wb.sheets.size(); ++s) {
      sheets[s].base = cells.size();
      CellMap& map = wb.sheets[s].cells;
      auto add = [&](uint32_t at, std::pair<uint32_t, Cell>& c) {
        if (!c.second.HasFormula()) return;
        sheets[s].keys.push_back(c.first);
        cells.push_back(&c.second);
        sheetOf.push_back(int(s));
        placeOf.push_back(at);
      };
      if (s < places.size() && places[s]) {
        for (uint32_t at : *places[s])
          if (at < map.size()) add(at, *(map.begin() + std::ptrdiff_t(at)));
        continue;
      }
      uint32_t at = 0;
      for (auto& c : map) add(at++, c);
    }
    state.assign(cells.size(), 0);
  }

  uint32_t KeyOf(uint32_t id) const {
    const Sheet& s = sheets[size_t(sheetOf[id])];
    return s.keys[id - s.base];
  }

  // f(id) for each formula cell inside `a`.
  template <typename F>
  void ForEachIn(const Area& a, F f) const {
    if (a.sheet < 0 || size_t(a.sheet) >= sheets.size()) return;
    const Sheet& s = sheets[size_t(a.sheet)];
    const uint32_t last = CellKey(a.r.bottom, a.r.right);
    for (auto it = std::lower_bound(s.keys.begin(), s.keys.end(), CellKey(a.r.top, a.r.left)); it != s.keys.end() && *it <= last; ++it)
      if (KeyCol(*it) >= a.r.left && KeyCol(*it) <= a.r.right) f(uint32_t(s.base + size_t(it - s.keys.begin())));
  }
};

class Calculator : public fn::Env {
 public:
  Calculator(Workbook& wb, Formulas& f) : Env(wb), f_(f) { now = f.now; }

  void Run() {
    for (uint32_t i = 0; i < f_.cells.size(); ++i)
      if (!f_.state[i]) Walk(i);
  }

  // Calculates those of the formulas [from, to) that read no formula cell:
  // their results hang on no other, so they may go first, on any thread;
  // Run does the rest. Reads no cell another calculator writes meanwhile.
  void Leaves(uint32_t from, uint32_t to) {
    leaves_ = true;
    for (uint32_t id = from; id < to; ++id) {
      deps_.clear();
      Precedents(id);
      if (!deps_.empty() || ordered_) continue;
      if (Calculate(id)) f_.state[id] = Done;
    }
    deps_.clear();
  }

 private:
  Formulas& f_;
  std::vector<uint32_t> deps_;   // the open frames' precedents, frame after frame
  std::vector<Area> areas_;
  std::vector<const Node*> visit_;

  struct Frame {
    uint32_t id;
    size_t next, end;            // its precedents in deps_
  };
  std::vector<Frame> stack_;     // kept between walks: no allocation per formula

  // How far the cell being looked at stands from the cell its tree was
  // read for (workbook.h): every reference of the tree is read through it.
  Shift shift_;

  // The formula is left to the walk in order: it reaches outside the grid
  // (its key may be another cell's, see CellKey), or it names cells only
  // as it runs.
  bool ordered_ = false;
  bool leaves_ = false;
  // Formula cells a reference made while calculating met before they were
  // calculated (Ready).
  mutable std::vector<uint32_t> pending_;

  // The cells a Ref or Area node names, for the current cell.
  Range AreaOf(const Node& n) const {
    const RefPart& b = n.kind == Node::Kind::Area ? n.b : n.a;
    return Range{shift_.Row(n.a), shift_.Col(n.a), shift_.Row(b), shift_.Col(b)};
  }

  // Appends the formula cells `id` reads to deps_.
  void Precedents(uint32_t id) {
    const sheet::Cell& cell = *f_.cells[id];
    ordered_ = false;
    // A kept formula showing its file's result waits for no cell: its
    // references (thousands, in some) are not looked at.
    if (!cell.tree || (cell.tree->kind == Node::Kind::Kept && !KeptCalculated(*cell.tree))) return;
    shift_ = cell.shift;
    areas_.clear();
    const int own = f_.sheetOf[id];
    VisitNodes(
        *cell.tree,
        [&](const Node& n) {
          if (n.kind == Node::Kind::Ref || n.kind == Node::Kind::Area) areas_.push_back({n.sheet < 0 ? own : n.sheet, AreaOf(n)});
          else if (n.kind == Node::Kind::Func && n.func && (n.func->flags & FunctionInfo::kMakesRefs)) ordered_ = true;
        },
        visit_);
    for (const auto& a : areas_) {
      ordered_ = ordered_ || std::min({a.r.top, a.r.left, a.r.bottom, a.r.right}) < 0 ||
                 std::max(a.r.top, a.r.bottom) >= kMaxRows || std::max(a.r.left, a.r.right) >= kMaxCols;
      f_.ForEachIn(a, [&](uint32_t d) { deps_.push_back(d); });
    }
  }

  void Walk(uint32_t start) {
    std::vector<Frame>& stack = stack_;
    stack.clear();
    auto open = [&](uint32_t id) {
      f_.state[id] = Open;
      size_t from = deps_.size();
      Precedents(id);
      stack.push_back(Frame{id, from, deps_.size()});
    };
    open(start);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next < f.end) {
        uint32_t d = deps_[f.next++];
        if (!f_.state[d]) {
          open(d);
        } else if (f_.state[d] & Open) {
          // A circle: from d's frame to the top of the stack.
          for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            f_.state[it->id] |= Circular;
            if (it->id == d) break;
          }
        }
        continue;
      }
      if (!Calculate(f.id)) {
        // It read cells not calculated yet: they go first.
        deps_.insert(deps_.end(), pending_.begin(), pending_.end());
        pending_.clear();
        f.end = deps_.size();
        continue;
      }
      f_.state[f.id] = Done;
      stack.pop_back();
      if (!stack.empty()) deps_.resize(stack.back().end);
      else deps_.clear();
    }
  }

  // False when the formula read formula cells not calculated yet (pending_).
  bool Calculate(uint32_t id) {
    sheet::Cell& c = *f_.cells[id];
    const bool kept = c.tree && c.tree->kind == Node::Kind::Kept;
    if (kept && !KeptCalculated(*c.tree)) return true;   // shows the result its file carried
    if (f_.state[id] & Circular) {
      c.value = Value::Err(ErrorCode::Ref);
      return true;
    }
    if (!c.tree) {
      c.value = Value::Err(ErrorCode::Name);
      return true;
    }
    shift_ = c.shift;
    sheet = f_.sheetOf[id];
    near = f_.placeOf[id];
    const uint32_t key = f_.KeyOf(id);
    row = KeyRow(key);
    col = KeyCol(key);
    pending_.clear();
    Value v = fn::ScalarOf(*this, Evaluate(kept ? *c.tree->args[0] : *c.tree));
    if (!pending_.empty()) return false;
    c.value = v.kind == Value::Kind::Empty ? Value::Num(0) : std::move(v);
    return true;
  }

  bool Ready(const fn::Ref& ref) const override {
    if (leaves_) {
      // Never reached: such formulas are not leaves. Were it, the formula
      // would wait for the walk instead of reading another thread's cells.
      pending_.push_back(0);
      return false;
    }
    const size_t before = pending_.size();
    f_.ForEachIn(Area{ref.sheet, ref.r}, [&](uint32_t d) {
      if (!(f_.state[d] & Done)) pending_.push_back(d);
    });
    return pending_.size() == before;
  }

  // ---- evaluation --------------------------------------------------------

  struct Step {
    const Node* n;
    uint32_t next;
    bool array;   // inside an argument that takes arrays (SUMPRODUCT's)
  };
  std::vector<Step> steps_;
  std::vector<Operand> ops_;   // the operands calculated so far, arguments last

  Operand Evaluate(const Node& root) {
    steps_.clear();
    ops_.clear();
    Enter(root, false);
    while (!steps_.empty()) {
      Step& s = steps_.back();
      const Node& n = *s.n;
      if (s.next < n.args.size()) {
        const uint32_t i = s.next++;
        Enter(*n.args[i], ArgTakesArray(n, i, s.array));
        continue;
      }
      const bool array = s.array;
      steps_.pop_back();
      if (n.kind == Node::Kind::Func) ApplyFunction(n, array);
      else ApplyOp(n, array);
    }
    return std::move(ops_.back());
  }

  static bool ArgTakesArray(const Node& n, size_t i, bool array) {
    if (n.kind == Node::Kind::Op) return array;
    if (!n.func) return false;
    const char p = n.func->Param(i);
    return p == 'A' || (array && p == 'V');
  }

  // Operands are made in their place on the stack: a sheet of formulas
  // pushes millions.
  void Enter(const Node& n, bool array) {
    if (n.kind == Node::Kind::Func || n.kind == Node::Kind::Op) {
      steps_.push_back({&n, 0, array});
      return;
    }
    Operand& o = ops_.emplace_back();
    Value& v = o.value;
    switch (n.kind) {
      case Node::Kind::Number: v.kind = Value::Kind::Number, v.number = n.number; return;
      case Node::Kind::String: v.kind = Value::Kind::Text, v.text = n.text; return;
      case Node::Kind::Bool: v.kind = Value::Kind::Bool, v.boolean = n.boolean; return;
      case Node::Kind::Error: v.kind = Value::Kind::Error, v.error = n.error; return;
      case Node::Kind::Missing: o.missing = true; return;
      case Node::Kind::Ref:
      case Node::Kind::Area: {
        const int s = n.sheet < 0 ? sheet : n.sheet;
        const Range r = AreaOf(n);
        if (s >= 0 && size_t(s) < wb.sheets.size() && r.top >= 0 && r.left >= 0 && r.bottom < kMaxRows && r.right < kMaxCols) {
          o.kind = Operand::Kind::Ref;
          o.ref = fn::Ref{s, r};
          return;
        }
        v.kind = Value::Kind::Error, v.error = ErrorCode::Ref;
        return;
      }
      case Node::Kind::BadRef: v.kind = Value::Kind::Error, v.error = ErrorCode::Ref; return;
      default:
        // A node the calculator does not know still gives its parent an operand.
        v.kind = Value::Kind::Error, v.error = ErrorCode::Value;
        return;
    }
  }

  static bool Many(const Operand& o) {
    return o.kind == Operand::Kind::Array ? o.array->v.size() > 1
                                          : o.kind == Operand::Kind::Ref && (o.ref.r.Rows() > 1 || o.ref.r.Cols() > 1);
  }

  void ApplyFunction(const Node& n, bool array) {
    const FunctionInfo* f = n.func ? n.func : FindFunction(n.text);
    const size_t argc = n.args.size();
    Operand* args = ops_.data() + (ops_.size() - argc);
    Operand result;
    if (!f) {
      result = Operand::Of(Value::Err(ErrorCode::Name));
    } else if (array && f->params.find_first_not_of('V') == std::string_view::npos &&
               std::any_of(args, args + argc, Many)) {
      result = Lifted(*f, args, argc);
    } else {
      fn::Call call{*this, args, argc, {}};
      f->eval(call);
      result = std::move(call.result);
    }
    ops_.resize(ops_.size() - argc);
    ops_.push_back(std::move(result));
  }

  // A function of single values given arrays, inside SUMPRODUCT: called for
  // each place, its results an array as large as the largest argument.
  Operand Lifted(const FunctionInfo& f, const Operand* args, size_t argc) {
    int rows = 1, cols = 1;
    for (size_t i = 0; i < argc; ++i) {
      rows = std::max(rows, fn::RowsOf(args[i]));
      cols = std::max(cols, fn::ColsOf(args[i]));
    }
    if (size_t(rows) * size_t(cols) > fn::kMaxArrayCells) return Operand::Of(Value::Err(ErrorCode::Num));
    auto out = std::make_shared<fn::Array>();
    out->rows = rows, out->cols = cols;
    out->v.reserve(size_t(rows) * size_t(cols));
    std::vector<Operand> one(args, args + argc);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        for (size_t i = 0; i < argc; ++i)
          if (Many(args[i])) one[i] = Operand::Of(Element(args[i], r, c));
        fn::Call call{*this, one.data(), argc, {}};
        f.eval(call);
        out->v.push_back(fn::ScalarOf(*this, call.result));
      }
    Operand o;
    o.kind = Operand::Kind::Array;
    o.array = std::move(out);
    return o;
  }

  // The value an operand gives at (r, c) of a larger array: a single row or
  // column repeats, places past its end are #N/A.
  Value Element(const Operand& o, int r, int c) const {
    const int rows = fn::RowsOf(o), cols = fn::ColsOf(o);
    if (rows == 1) r = 0;
    if (cols == 1) c = 0;
    if (r >= rows || c >= cols) return Value::Err(ErrorCode::NA);
    return fn::ValueAt(*this, o, r, c);
  }

  void ApplyOp(const Node& n, bool array) {
    if (n.op == Op::Paren) return;   // the operand as it is, a reference too
    const bool unary = n.op == Op::Neg || n.op == Op::Plus || n.op == Op::Percent;
    const size_t argc = unary ? 1 : 2;
    Operand* args = ops_.data() + (ops_.size() - argc);
    Operand result;
    if (array && (Many(args[0]) || (!unary && Many(args[1])))) {
      const int rows = std::max(fn::RowsOf(args[0]), unary ? 1 : fn::RowsOf(args[1]));
      const int cols = std::max(fn::ColsOf(args[0]), unary ? 1 : fn::ColsOf(args[1]));
      if (size_t(rows) * size_t(cols) > fn::kMaxArrayCells) {
        result = Operand::Of(Value::Err(ErrorCode::Num));
      } else {
        auto out = std::make_shared<fn::Array>();
        out->rows = rows, out->cols = cols;
        out->v.reserve(size_t(rows) * size_t(cols));
        for (int r = 0; r < rows; ++r)
          for (int c = 0; c < cols; ++c)
            out->v.push_back(unary ? Unary(n.op, Element(args[0], r, c)) : Binary(n.op, Element(args[0], r, c), Element(args[1], r, c)));
        result.kind = Operand::Kind::Array;
        result.array = std::move(out);
      }
    } else if (unary) {
      result = Operand::Of(Unary(n.op, fn::ScalarOf(*this, args[0])));
    } else {
      result = Operand::Of(Binary(n.op, fn::ScalarOf(*this, args[0]), fn::ScalarOf(*this, args[1])));
    }
    ops_.resize(ops_.size() - argc);
    ops_.push_back(std::move(result));
  }

  Value Unary(Op op, const Value& v) const {
    if (op == Op::Plus) return v;
    Value x = fn::ToNumber(v, Date1904());
    if (x.kind == Value::Kind::Error) return x;
    return Value::Num(op == Op::Neg ? -x.number : x.number / 100);
  }

  static Value Checked(double d) { return std::isfinite(d) ? Value::Num(d) : Value::Err(ErrorCode::Num); }

  static Value Compare(Op op, Value l, Value r) {
    // An empty cell compares as the other side's kind of nothing.
    auto nothing = [](const Value& other) {
      return other.kind == Value::Kind::Text ? Value::Str("") : other.kind == Value::Kind::Bool ? Value::Bool(false) : Value::Num(0);
    };
    if (l.kind == Value::Kind::Empty) l = nothing(r);
    if (r.kind == Value::Kind::Empty) r = nothing(l);
    const int c = fn::CompareValues(l, r);
    switch (op) {
      case Op::Lt: return Value::Bool(c < 0);
      case Op::Le: return Value::Bool(c <= 0);
      case Op::Eq: return Value::Bool(c == 0);
      case Op::Ge: return Value::Bool(c >= 0);
      case Op::Gt: return Value::Bool(c > 0);
      default: return Value::Bool(c != 0);
    }
  }

  Value Binary(Op op, const Value& lv, const Value& rv) const {
    if (lv.kind == Value::Kind::Error) return lv;
    if (rv.kind == Value::Kind::Error) return rv;
    if (op == Op::Concat) {
      std::string s = fn::ToText(lv) + fn::ToText(rv);
      if (s.size() > fn::kMaxTextChars && fn::CharCount(s) > fn::kMaxTextChars) return Value::Err(ErrorCode::Value);
      return Value::Str(std::move(s));
    }
    if (op >= Op::Lt && op <= Op::Ne) return Compare(op, lv, rv);
    Value l = fn::ToNumber(lv, Date1904()), r = fn::ToNumber(rv, Date1904());
    if (l.kind == Value::Kind::Error) return l;
    if (r.kind == Value::Kind::Error) return r;
    double a = l.number, b = r.number;
    switch (op) {
      case Op::Add: return Checked(a + b);
      case Op::Sub: return Checked(a - b);
      case Op::Mul: return Checked(a * b);
      case Op::Div: return b == 0 ? Value::Err(ErrorCode::Div0) : Checked(a / b);
      case Op::Pow:
        if (a == 0 && b == 0) return Value::Err(ErrorCode::Num);
        if (a == 0 && b < 0) return Value::Err(ErrorCode::Div0);
        return Checked(std::pow(a, b));
      default: return Value::Err(ErrorCode::Value);
    }
  }
};

}  // namespace

void Workbook::Recalculate() { Recalculate({}); }

void Workbook::Recalculate(const std::vector<std::optional<std::vector<uint32_t>>>& places) {
  Formulas f(*this, places);
  // Many formulas: those that read no formula go first, in small parts
  // that threads take as they come free.
  constexpr size_t kPerPart = 256, kMaxParts = 64;
  const size_t n = f.cells.size();
  const size_t parts = n >= 2 * kPerPart ? std::min(kMaxParts, n / kPerPart) : 1;
  if (parts > 1) {
    std::vector<std::exception_ptr> failed(parts);
    auto part = [&](size_t k) {
      try {
        Calculator(*this, f).Leaves(uint32_t(k * n / parts), uint32_t((k + 1) * n / parts));
      } catch (...) {
        failed[k] = std::current_exception();
      }
    };
    RunParts(parts, part);
    for (auto& e : failed)
      if (e) std::rethrow_exception(e);
  }
  Calculator(*this, f).Run();
}

}  // namespace sheet
