// Recalculation: every formula cell is visited once, its precedents first
// (a depth-first walk with an explicit stack, so a chain of ten thousand
// formulas needs no deep recursion). A cell met again while its own walk is
// still open closes a circle: every cell on that circle gets #REF!, and the
// walk goes on, so a circular sheet never hangs.
#include <cmath>
#include <algorithm>
#include <exception>

#include "sheet/parts.h"
#include "sheet/workbook.h"

namespace sheet {

namespace {

struct Area {
  int sheet;
  Range r;
};

enum : uint8_t { Open = 1, Done = 2, Circular = 4 };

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
};

class Calculator {
 public:
  Calculator(Workbook& wb, Formulas& f) : wb_(wb), f_(f) {}

  void Run() {
    for (uint32_t i = 0; i < f_.cells.size(); ++i)
      if (!f_.state[i]) Walk(i);
  }

  // Calculates those of the formulas [from, to) that read no formula cell:
  // their results hang on no other, so they may go first, on any thread;
  // Run does the rest. Reads no cell another calculator writes meanwhile.
  void Leaves(uint32_t from, uint32_t to) {
    for (uint32_t id = from; id < to; ++id) {
      deps_.clear();
      Precedents(id);
      if (!deps_.empty() || outside_) continue;
      Calculate(id);
      f_.state[id] = Done;
    }
    deps_.clear();
  }

 private:
  Workbook& wb_;
  Formulas& f_;
  // The formula being calculated: its sheet and place, where the search for
  // the cells it reads starts.
  int nearSheet_ = -1;
  size_t near_ = 0;
  std::vector<uint32_t> deps_;   // the open frames' precedents, frame after frame
  std::vector<Area> areas_;

  struct Frame {
    uint32_t id;
    size_t next, end;            // its precedents in deps_
  };
  std::vector<Frame> stack_;     // kept between walks: no allocation per formula

  // How far the cell being looked at stands from the cell its tree was
  // read for (workbook.h): every reference of the tree is read through it.
  Shift shift_;

  // The cells a Ref or Area node names, for the current cell.
  Range AreaOf(const Node& n) const {
    const RefPart& b = n.kind == Node::Kind::Area ? n.b : n.a;
    return Range{shift_.Row(n.a), shift_.Col(n.a), shift_.Row(b), shift_.Col(b)};
  }

  void CollectAreas(const Node& n, int sheet) {
    if (n.kind == Node::Kind::Ref || n.kind == Node::Kind::Area) areas_.push_back({n.sheet < 0 ? sheet : n.sheet, AreaOf(n)});
    for (const auto& a : n.args) CollectAreas(*a, sheet);
  }

  // A reference outside the grid: its key may be another cell's (see
  // CellKey), so the formula is left to the walk in order.
  bool outside_ = false;

  // Appends the formula cells `id` reads to deps_.
  void Precedents(uint32_t id) {
    const Cell& cell = *f_.cells[id];
    if (!cell.tree) return;
    shift_ = cell.shift;
    areas_.clear();
    CollectAreas(*cell.tree, f_.sheetOf[id]);
    outside_ = false;
    for (const auto& a : areas_) {
      outside_ = outside_ || std::min({a.r.top, a.r.left, a.r.bottom, a.r.right}) < 0 || std::max(a.r.top, a.r.bottom) >= kMaxRows ||
                 std::max(a.r.left, a.r.right) >= kMaxCols;
      if (a.sheet < 0 || size_t(a.sheet) >= f_.sheets.size()) continue;
      const Formulas::Sheet& f = f_.sheets[size_t(a.sheet)];
      const uint32_t last = CellKey(a.r.bottom, a.r.right);
      for (auto it = std::lower_bound(f.keys.begin(), f.keys.end(), CellKey(a.r.top, a.r.left));
           it != f.keys.end() && *it <= last; ++it)
        if (KeyCol(*it) >= a.r.left && KeyCol(*it) <= a.r.right) deps_.push_back(uint32_t(f.base + size_t(it - f.keys.begin())));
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
      Calculate(f.id);
      f_.state[f.id] = Done;
      stack.pop_back();
      if (!stack.empty()) deps_.resize(stack.back().end);
      else deps_.clear();
    }
  }

  void Calculate(uint32_t id) {
    Cell& c = *f_.cells[id];
    if (c.tree && c.tree->kind == Node::Kind::Kept) return;   // shows the result its file carried
    if (f_.state[id] & Circular) c.value = Value::Err(ErrorCode::Ref);
    else if (!c.tree) c.value = Value::Err(ErrorCode::Name);
    else {
      shift_ = c.shift;
      nearSheet_ = f_.sheetOf[id];
      near_ = f_.placeOf[id];
      c.value = Eval(*c.tree, f_.sheetOf[id]);
      if (c.value.kind == Value::Kind::Empty) c.value = Value::Num(0);
    }
  }

  // ---- evaluation --------------------------------------------------------

  const Value& CellValue(int sheet, int row, int col) const {
    static const Value kEmpty;
    if (sheet < 0 || size_t(sheet) >= wb_.sheets.size()) return kEmpty;
    const auto& cells = wb_.sheets[sheet].cells;
    const uint32_t key = CellKey(row, col);
    auto it = sheet == nearSheet_ ? cells.lower_bound(key, near_) : cells.lower_bound(key);
    return it != cells.end() && it->first == key ? it->second.value : kEmpty;
  }

  template <typename F>
  void ForEachInArea(int sheet, const Range& r, F f) const {
    if (sheet < 0 || size_t(sheet) >= wb_.sheets.size()) return;
    const auto& cells = wb_.sheets[sheet].cells;
    const uint32_t first = CellKey(r.top, r.left);
    for (auto it = sheet == nearSheet_ ? cells.lower_bound(first, near_) : cells.lower_bound(first); it != cells.end() && it->first <= CellKey(r.bottom, r.right); ++it)
      if (KeyCol(it->first) >= r.left && KeyCol(it->first) <= r.right) f(it->second.value);
  }

  static Value ToNumber(const Value& v) {
    switch (v.kind) {
      case Value::Kind::Empty: return Value::Num(0);
      case Value::Kind::Number: return v;
      case Value::Kind::Bool: return Value::Num(v.boolean ? 1 : 0);
      case Value::Kind::Error: return v;
      case Value::Kind::Text: {
        auto d = ParseNumber(v.text);
        return d ? Value::Num(*d) : Value::Err(ErrorCode::Value);
      }
    }
    return Value::Err(ErrorCode::Value);
  }
  static std::string ToText(const Value& v) { return DisplayText(v); }
  static Value Checked(double d) { return std::isfinite(d) ? Value::Num(d) : Value::Err(ErrorCode::Num); }

  Value Scalar(const Node& n, int sheet) const {
    if (n.kind == Node::Kind::Ref) return CellValue(n.sheet < 0 ? sheet : n.sheet, shift_.Row(n.a), shift_.Col(n.a));
    if (n.kind == Node::Kind::Area) return Value::Err(ErrorCode::Value);
    return Eval(n, sheet);
  }

  static int Rank(const Value& v) {
    switch (v.kind) {
      case Value::Kind::Text: return 1;
      case Value::Kind::Bool: return 2;
      default: return 0;
    }
  }

  static Value Compare(Op op, Value l, Value r) {
    if (l.kind == Value::Kind::Empty) l = r.kind == Value::Kind::Text ? Value::Str("") : r.kind == Value::Kind::Bool ? Value::Bool(false) : Value::Num(0);
    if (r.kind == Value::Kind::Empty) r = l.kind == Value::Kind::Text ? Value::Str("") : l.kind == Value::Kind::Bool ? Value::Bool(false) : Value::Num(0);
    int c;
    if (Rank(l) != Rank(r)) c = Rank(l) < Rank(r) ? -1 : 1;
    else if (l.kind == Value::Kind::Text) {
      std::string a = l.text, b = r.text;
      for (auto& ch : a) ch = char(std::tolower((unsigned char)ch));
      for (auto& ch : b) ch = char(std::tolower((unsigned char)ch));
      c = a < b ? -1 : a > b ? 1 : 0;
    } else if (l.kind == Value::Kind::Bool) c = int(l.boolean) - int(r.boolean);
    else c = l.number < r.number ? -1 : l.number > r.number ? 1 : 0;
    switch (op) {
      case Op::Lt: return Value::Bool(c < 0);
      case Op::Le: return Value::Bool(c <= 0);
      case Op::Eq: return Value::Bool(c == 0);
      case Op::Ge: return Value::Bool(c >= 0);
      case Op::Gt: return Value::Bool(c > 0);
      default: return Value::Bool(c != 0);
    }
  }

  Value EvalOp(const Node& n, int sheet) const {
    if (n.op == Op::Paren || n.op == Op::Plus) return Scalar(*n.args[0], sheet);
    if (n.op == Op::Neg || n.op == Op::Percent) {
      Value v = ToNumber(Scalar(*n.args[0], sheet));
      if (v.kind == Value::Kind::Error) return v;
      return Value::Num(n.op == Op::Neg ? -v.number : v.number / 100);
    }
    Value l = Scalar(*n.args[0], sheet), r = Scalar(*n.args[1], sheet);
    if (l.kind == Value::Kind::Error) return l;
    if (r.kind == Value::Kind::Error) return r;
    if (n.op == Op::Concat) return Value::Str(ToText(l) + ToText(r));
    if (n.op >= Op::Lt && n.op <= Op::Ne) return Compare(n.op, l, r);
    l = ToNumber(l);
    r = ToNumber(r);
    if (l.kind == Value::Kind::Error) return l;
    if (r.kind == Value::Kind::Error) return r;
    double a = l.number, b = r.number;
    switch (n.op) {
      case Op::Add: return Checked(a + b);
      case Op::Sub: return Checked(a - b);
      case Op::Mul: return Checked(a * b);
      case Op::Div: return b == 0 ? Value::Err(ErrorCode::Div0) : Checked(a / b);
      case Op::Pow:
        if (a == 0 && b == 0) return Value::Err(ErrorCode::Num);
        return Checked(std::pow(a, b));
      default: return Value::Err(ErrorCode::Value);
    }
  }

  // The numbers of a list of arguments as SUM and its kind see them: numbers
  // and truth values typed as arguments count, text typed as an argument
  // must be a number; in references only numbers count. The first error ends.
  // What SUM and its kind make of the numbers, gathered in one pass in the
  // order they come, so that no list of them is kept.
  struct Tally {
    size_t count = 0;
    double sum = 0, product = 1, min = 0, max = 0;
    bool all = true, any = false;
    void push_back(double x) {
      min = count ? std::min(min, x) : x;
      max = count ? std::max(max, x) : x;
      ++count;
      sum += x;
      product *= x;
      all = all && x != 0;
      any = any || x != 0;
    }
  };

  bool Numbers(const Node& fn, int sheet, Tally& out, Value& error, bool countAll = false,
               size_t* nonEmpty = nullptr) const {
    for (const auto& a : fn.args) {
      if (a->kind == Node::Kind::Ref || a->kind == Node::Kind::Area) {
        int s = a->sheet < 0 ? sheet : a->sheet;
        Range r = AreaOf(*a);
        bool failed = false;
        ForEachInArea(s, r, [&](const Value& v) {
          if (failed) return;
          if (nonEmpty && !v.IsEmpty()) ++*nonEmpty;
          if (v.kind == Value::Kind::Number) out.push_back(v.number);
          else if (v.kind == Value::Kind::Error && !countAll) {
            error = v;
            failed = true;
          }
        });
        if (failed) return false;
        continue;
      }
      if (a->kind == Node::Kind::Missing) continue;
      Value v = Eval(*a, sheet);
      if (nonEmpty && !v.IsEmpty()) ++*nonEmpty;
      if (countAll) {
        if (v.kind == Value::Kind::Number || v.kind == Value::Kind::Bool) out.push_back(ToNumber(v).number);
        else if (v.kind == Value::Kind::Text && ParseNumber(v.text)) out.push_back(*ParseNumber(v.text));
        continue;
      }
      Value n = ToNumber(v);
      if (n.kind == Value::Kind::Error) {
        error = n;
        return false;
      }
      out.push_back(n.number);
    }
    return true;
  }

  static std::u32string Utf32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
      unsigned char c = s[i];
      int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
      char32_t cp = len == 1 ? c : c & (0x7F >> len);
      for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
      out += cp;
      i += len;
    }
    return out;
  }
  static std::string Utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
      if (c < 0x80) out += char(c);
      else if (c < 0x800) out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
      else if (c < 0x10000) out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
      else out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
    return out;
  }

  static double RoundAway(double x, int digits, int mode) {   // 0 nearest, 1 up, -1 down
    double scale = std::pow(10.0, digits);
    double y = std::fabs(x) * scale;
    // A hair of slack so that 2.675 (stored as 2.67499...) rounds as typed.
    double r = mode == 0 ? std::floor(y * (1 + 1e-15) + 0.5) : mode > 0 ? std::ceil(y * (1 - 1e-15)) : std::floor(y * (1 + 1e-15));
    return std::copysign(r / scale, x);
  }

  Value EvalFunc(const Node& n, int sheet) const {
    const std::string& f = n.text;
    auto arg = [&](size_t i) { return Scalar(*n.args[i], sheet); };
    auto num = [&](size_t i) { return ToNumber(arg(i)); };
    if (f == "SUM" || f == "AVERAGE" || f == "MAX" || f == "MIN" || f == "PRODUCT") {
      Tally xs;
      Value err;
      if (!Numbers(n, sheet, xs, err)) return err;
      if (f == "SUM") return Checked(xs.sum);
      if (f == "PRODUCT") return Checked(xs.count == 0 ? 0 : xs.product);
      if (f == "AVERAGE") {
        if (xs.count == 0) return Value::Err(ErrorCode::Div0);
        return Checked(xs.sum / double(xs.count));
      }
      if (xs.count == 0) return Value::Num(0);
      return Value::Num(f == "MAX" ? xs.max : xs.min);
    }
    if (f == "COUNT" || f == "COUNTA") {
      Tally xs;
      Value err;
      size_t nonEmpty = 0;
      Numbers(n, sheet, xs, err, true, &nonEmpty);
      return Value::Num(double(f == "COUNT" ? xs.count : nonEmpty));
    }
    if (f == "AND" || f == "OR") {
      Tally xs;
      Value err;
      if (!Numbers(n, sheet, xs, err)) return err;
      if (xs.count == 0) return Value::Err(ErrorCode::Value);
      return Value::Bool(f == "AND" ? xs.all : xs.any);
    }
    if (f == "IF") {
      Value c = ToNumber(arg(0));
      if (c.kind == Value::Kind::Error) return c;
      if (c.number != 0) return n.args[1]->kind == Node::Kind::Missing ? Value::Num(0) : arg(1);
      if (n.args.size() < 3) return Value::Bool(false);
      return n.args[2]->kind == Node::Kind::Missing ? Value::Num(0) : arg(2);
    }
    if (f == "TRUE" || f == "FALSE") return Value::Bool(f == "TRUE");
    if (f == "PI") return Value::Num(M_PI);
    if (f == "NA") return Value::Err(ErrorCode::NA);
    if (f == "ISERROR" || f == "ISNA") {
      Value v = arg(0);
      return Value::Bool(v.kind == Value::Kind::Error && (f == "ISERROR" || v.error == ErrorCode::NA));
    }
    if (f == "CONCATENATE") {
      std::string s;
      for (size_t i = 0; i < n.args.size(); ++i) {
        Value v = arg(i);
        if (v.kind == Value::Kind::Error) return v;
        s += ToText(v);
      }
      return Value::Str(s);
    }
    if (f == "LEN" || f == "UPPER" || f == "LOWER" || f == "TRIM" || f == "LEFT" || f == "RIGHT" || f == "MID") {
      Value v = arg(0);
      if (v.kind == Value::Kind::Error) return v;
      std::u32string s = Utf32(ToText(v));
      if (f == "LEN") return Value::Num(double(s.size()));
      if (f == "UPPER" || f == "LOWER") {
        for (auto& c : s) if (c < 0x80) c = f == "UPPER" ? std::toupper(int(c)) : std::tolower(int(c));
        return Value::Str(Utf8(s));
      }
      if (f == "TRIM") {
        std::u32string t;
        for (char32_t c : s) if (c != ' ' || (!t.empty() && t.back() != ' ')) t += c;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return Value::Str(Utf8(t));
      }
      double count = 1, start = 1;
      if (f == "MID") {
        Value a = num(1), b = num(2);
        if (a.kind == Value::Kind::Error) return a;
        if (b.kind == Value::Kind::Error) return b;
        start = std::floor(a.number), count = std::floor(b.number);
        if (start < 1 || count < 0) return Value::Err(ErrorCode::Value);
      } else if (n.args.size() > 1) {
        Value a = num(1);
        if (a.kind == Value::Kind::Error) return a;
        count = std::floor(a.number);
        if (count < 0) return Value::Err(ErrorCode::Value);
      }
      size_t len = s.size();
      size_t cnt = size_t(std::min<double>(count, double(len)));
      if (f == "LEFT") return Value::Str(Utf8(s.substr(0, cnt)));
      if (f == "RIGHT") return Value::Str(Utf8(s.substr(len - cnt)));
      if (start > double(len)) return Value::Str("");
      return Value::Str(Utf8(s.substr(size_t(start) - 1, cnt)));
    }
    // One or two numbers in, one number out.
    Value a = num(0);
    if (a.kind == Value::Kind::Error) return a;
    double x = a.number;
    if (f == "NOT") return Value::Bool(x == 0);
    if (f == "ABS") return Value::Num(std::fabs(x));
    if (f == "INT") return Value::Num(std::floor(x));
    if (f == "SIGN") return Value::Num(x > 0 ? 1 : x < 0 ? -1 : 0);
    if (f == "SQRT") return x < 0 ? Value::Err(ErrorCode::Num) : Value::Num(std::sqrt(x));
    if (f == "EXP") return Checked(std::exp(x));
    if (f == "LN" || f == "LOG10") return x <= 0 ? Value::Err(ErrorCode::Num) : Value::Num(f == "LN" ? std::log(x) : std::log10(x));
    Value b = num(1);
    if (b.kind == Value::Kind::Error) return b;
    double y = b.number;
    if (f == "MOD") return y == 0 ? Value::Err(ErrorCode::Div0) : Checked(x - y * std::floor(x / y));
    if (f == "POWER") return (x == 0 && y == 0) ? Value::Err(ErrorCode::Num) : Checked(std::pow(x, y));
    if (f == "ROUND" || f == "ROUNDUP" || f == "ROUNDDOWN") {
      if (std::fabs(y) > 300) return Value::Err(ErrorCode::Num);
      return Checked(RoundAway(x, int(std::trunc(y)), f == "ROUND" ? 0 : f == "ROUNDUP" ? 1 : -1));
    }
    return Value::Err(ErrorCode::Name);
  }

 public:
  Value Eval(const Node& n, int sheet) const {
    switch (n.kind) {
      case Node::Kind::Number: return Value::Num(n.number);
      case Node::Kind::String: return Value::Str(n.text);
      case Node::Kind::Bool: return Value::Bool(n.boolean);
      case Node::Kind::Error: return Value::Err(n.error);
      case Node::Kind::Missing: return Value();
      case Node::Kind::BadRef: return Value::Err(ErrorCode::Ref);
      case Node::Kind::Ref:
      case Node::Kind::Area: return Scalar(n, sheet);
      case Node::Kind::Func: return EvalFunc(n, sheet);
      case Node::Kind::Op: return EvalOp(n, sheet);
      case Node::Kind::Kept: break;   // never evaluated: its cell keeps its result
    }
    return Value::Err(ErrorCode::Value);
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
