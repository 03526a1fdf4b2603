/*
 * Turns formula text into a tree of nodes, writes trees back out as text, and rebuilds trees whose
 * references move. Parsing goes down by recursion from the loosest operator to a single operand,
 * with one cursor and one error message shared by all the steps. Printing, the mapping of
 * references and the freeing of deep trees use their own stacks instead, because a long chain of
 * operators makes a tree as deep as the chain. Finished nodes are shared between trees, so a
 * change copies the nodes on its path and leaves the rest as they are. Rows and columns are held
 * from 0 and shown from 1.
 */
#include "sheet/formula.h"

#include <cctype>
#include <charconv>

#include "sheet/cellref.h"

namespace sheet {

namespace {

// Brackets and function calls inside one another, as deep as spreadsheets
// take them.
constexpr int kMaxDepth = 64;

// Each level of binding has its own method, which reads its operands with the next tighter one:
// Compare, Concat, Additive, Term, Power, Unary, Primary. A null node means failure, with the
// reason in error_, and callers hand the null straight up.
class Parser {
 public:
  // The text and the lookup are not copied, so both must outlive the parser; ParseFormula builds
  // and runs it in one expression.
  Parser(std::string_view text, const SheetLookup& sheets, RefForm form) : s_(text), sheets_(sheets), form_(form) {}

  // The text comes without its leading "=": Primary finds no operand in one and fails.
  ParseResult Run() {
    ParseResult r;
    NodePtr n = Compare();
    Skip();
    // Compare stops at the first thing it can't continue with, so "1 2" yields the node for 1 and
    // is refused here because of the "2" left over.
    if (n && pos_ != s_.size()) Fail("unexpected \"" + std::string(s_.substr(pos_, 10)) + "\"");
    if (!error_.empty()) {
      r.error = error_;
      return r;
    }
    r.tree = std::move(n);
    return r;
  }

 private:
  std::string_view s_;
  const SheetLookup& sheets_;
  RefForm form_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::string error_;

  NodePtr Fail(std::string what) {
    // The first message wins, as it comes from the innermost step. When the second corner of an
    // R1C1 area lies off the grid, "reference outside the sheet" stays and the later "bad range
    // end" is dropped.
    if (error_.empty()) error_ = std::move(what);
    return nullptr;
  }
  void Skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  // Blanks are skipped even when the token is not there. Only the characters at the cursor are
  // compared, so a caller must try "<=" and "<>" before "<".
  bool Eat(std::string_view t) {
    Skip();
    if (s_.substr(pos_, t.size()) == t) {
      pos_ += t.size();
      return true;
    }
    return false;
  }
  static NodePtr MakeOp(Op op, std::vector<NodePtr> args) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::Op;
    n->op = op;
    n->args = std::move(args);
    return n;
  }

  // Takes the level back on every way out of Compare, the early returns included.
  struct Guard {
    int& d;
    explicit Guard(int& depth) : d(++depth) {}
    ~Guard() { --d; }
  };

  // Brackets and arguments come back in here, so this is the one place that counts nesting. The
  // outermost call is level 1: 63 brackets inside one another pass, and the 64th fails.
  NodePtr Compare() {
    Guard g(depth_);
    if (depth_ > kMaxDepth) return Fail("formula nested too deeply");
    NodePtr l = Concat();
    while (l) {
      Op op;
      if (Eat("<>")) op = Op::Ne;
      else if (Eat("<=")) op = Op::Le;
      else if (Eat(">=")) op = Op::Ge;
      else if (Eat("<")) op = Op::Lt;
      else if (Eat(">")) op = Op::Gt;
      else if (Eat("=")) op = Op::Eq;
      else break;
      NodePtr r = Concat();
      if (!r) return nullptr;
      // The result so far becomes the left operand, so equal operators group from the left: 1<2<3
      // is (1<2)<3. The loops of the tighter levels do the same.
      l = MakeOp(op, {l, r});
    }
    return l;
  }
  NodePtr Concat() {
    NodePtr l = Additive();
    while (l && Eat("&")) {
      NodePtr r = Additive();
      if (!r) return nullptr;
      l = MakeOp(Op::Concat, {l, r});
    }
    return l;
  }
  NodePtr Additive() {
    NodePtr l = Term();
    while (l) {
      Op op;
      if (Eat("+")) op = Op::Add;
      else if (Eat("-")) op = Op::Sub;
      else break;
      NodePtr r = Term();
      if (!r) return nullptr;
      l = MakeOp(op, {l, r});
    }
    return l;
  }
  NodePtr Term() {
    NodePtr l = Power();
    while (l) {
      Op op;
      if (Eat("*")) op = Op::Mul;
      else if (Eat("/")) op = Op::Div;
      else break;
      NodePtr r = Power();
      if (!r) return nullptr;
      l = MakeOp(op, {l, r});
    }
    return l;
  }
  // Powers group from the left too, and signs bind tighter than "^": 2^3^2 is (2^3)^2 = 64, and
  // -2^2 is (-2)^2 = 4.
  NodePtr Power() {
    NodePtr l = Unary();
    while (l && Eat("^")) {
      NodePtr r = Unary();
      if (!r) return nullptr;
      l = MakeOp(Op::Pow, {l, r});
    }
    return l;
  }
  // Signs in front are read in a loop, however many: only brackets and
  // function calls nest the parser.
  NodePtr Unary() {
    std::vector<Op> signs;
    for (;;) {
      if (Eat("-")) signs.push_back(Op::Neg);
      else if (Eat("+")) signs.push_back(Op::Plus);
      else break;
    }
    NodePtr n = Primary();
    while (n && Eat("%")) n = MakeOp(Op::Percent, {n});
    // The sign read last stands nearest the operand and must be wrapped first. "-+5%" becomes
    // Neg(Plus(Percent(5))), since the percent signs were already applied above.
    for (auto it = signs.rbegin(); n && it != signs.rend(); ++it) n = MakeOp(*it, {n});
    return n;
  }

  // Bytes from 0x80 up are parts of UTF-8 characters, so unquoted sheet names may hold them. The
  // cast is needed because isalnum is undefined for negative values.
  static bool WordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
  }

  NodePtr Primary() {
    Skip();
    if (pos_ >= s_.size()) return Fail("formula ends too early");
    char c = s_[pos_];
    if (c == '(') {
      ++pos_;
      NodePtr inner = Compare();
      if (!inner) return nullptr;
      if (!Eat(")")) return Fail("missing \")\"");
      // Brackets stay in the tree as a node of their own. Print adds none by precedence, so
      // without this node (1+2)*3 would print as 1+2*3.
      return MakeOp(Op::Paren, {inner});
    }
    if (c == '"') return String();
    if (c == '#') return ErrorLiteral();
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Number();
    if (c == '\'') {
      std::string name;
      ++pos_;
      for (;;) {
        if (pos_ >= s_.size()) return Fail("unterminated sheet name");
        if (s_[pos_] == '\'') {
          // Two quotes in a row stand for one quote within the name; a single one ends it.
          // QuoteSheetName writes names the same way.
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
            name += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        name += s_[pos_++];
      }
      if (pos_ >= s_.size() || s_[pos_] != '!') return Fail("sheet name without \"!\"");
      ++pos_;
      return SheetRef(name);
    }
    // Cells are tried before words here, since "RC" would also read as a word. Without a match the
    // cursor has not moved and the text is read as a word below; a matched cell off the grid ends
    // the parse with its own error. The sheet -1 means that none was named.
    if (form_.style == RefStyle::R1C1) {
      bool matched = false;
      NodePtr ref = R1C1Reference(-1, matched);
      if (matched || !error_.empty()) return ref;
    }
    size_t start = pos_;
    while (pos_ < s_.size() && WordChar(s_[pos_])) ++pos_;
    std::string_view word = s_.substr(start, pos_ - start);
    if (word.empty()) return Fail("unexpected \"" + std::string(1, c) + "\"");
    std::string upper;
    // Function names and TRUE or FALSE are taken in any case. The upper-case form is what a
    // function node keeps, so "sum(A1)" prints as "SUM(A1)".
    for (char ch : word) upper += char(std::toupper(static_cast<unsigned char>(ch)));
    Skip();
    // The bracket is looked for before anything else the word could mean, so LOG10( is a call and
    // is not tried as a cell, and TRUE( is a call and not the constant.
    if (pos_ < s_.size() && s_[pos_] == '(') {
      ++pos_;
      return Function(upper);
    }
    if (pos_ < s_.size() && s_[pos_] == '!') {
      ++pos_;
      return SheetRef(std::string(word));
    }
    if (upper == "TRUE" || upper == "FALSE") {
      auto n = std::make_shared<Node>();
      n->kind = Node::Kind::Bool;
      n->boolean = upper == "TRUE";
      return n;
    }
    return Reference(word, -1);
  }

  NodePtr SheetRef(const std::string& name) {
    // Without a lookup every sheet name counts as unknown.
    int index = sheets_ ? sheets_(name) : -1;
    if (index < 0) return Fail("no sheet \"" + name + "\"");
    Skip();
    if (form_.style == RefStyle::R1C1) {
      bool matched = false;
      NodePtr ref = R1C1Reference(index, matched);
      return matched || !error_.empty() ? ref : Fail("bad reference after \"" + name + "!\"");
    }
    size_t start = pos_;
    while (pos_ < s_.size() && WordChar(s_[pos_])) ++pos_;
    return Reference(s_.substr(start, pos_ - start), index);
  }

  static std::optional<RefPart> Part(std::string_view t) {
    auto cell = ParseCellName(t);
    if (!cell) return std::nullopt;
    RefPart p{cell->row, cell->col, false, false};
    // ParseCellName gives only the position, so the "$" marks are read from the text: one in front
    // fixes the column, one just before the first digit fixes the row. "$B3" has a fixed column
    // and a relative row.
    p.colAbs = !t.empty() && t[0] == '$';
    size_t digit = t.find_first_of("0123456789");
    p.rowAbs = digit > 0 && t[digit - 1] == '$';
    return p;
  }

  // One axis of an R1C1 cell at `i`: "R" alone (the formula's own row),
  // "R3" (row 3), "R[-2]" (two rows up). False when it is not one.
  bool Axis(size_t& i, char letter, int origin, int& value, bool& absolute) const {
    // `i` may already have moved when this returns false, so callers pass a copy of the cursor.
    if (i >= s_.size() || std::toupper(static_cast<unsigned char>(s_[i])) != letter) return false;
    ++i;
    // Reads at most seven digits, which keeps the value well within a long. An eighth digit stays
    // unread, and the text is then not taken as a cell.
    auto digits = [&](size_t& j, long& v) {
      size_t first = j;
      while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j])) && j - first < 7) v = v * 10 + (s_[j++] - '0');
      return j > first;
    };
    long v = 0;
    if (i < s_.size() && s_[i] == '[') {
      size_t j = i + 1;
      bool negative = j < s_.size() && s_[j] == '-';
      if (j < s_.size() && (s_[j] == '-' || s_[j] == '+')) ++j;
      if (!digits(j, v) || j >= s_.size() || s_[j] != ']') return false;
      i = j + 1;
      // An offset counts from the formula's own place: with origin 5, "R[-2]" gives 3, which is
      // row 4 as shown.
      value = origin + int(negative ? -v : v);
      absolute = false;
    } else if (digits(i, v)) {
      // "R0" gives -1 here, which the grid check in R1C1Cell turns down.
      value = int(v) - 1;
      absolute = true;
    } else {
      value = origin;
      absolute = false;
    }
    return true;
  }

  // An R1C1 cell at pos_: `matched` when the text is one (pos_ moves past
  // it); a cell outside the grid fails.
  std::optional<RefPart> R1C1Cell(bool& matched) {
    size_t i = pos_;
    RefPart p;
    matched = false;
    if (!Axis(i, 'R', form_.row, p.row, p.rowAbs) || !Axis(i, 'C', form_.col, p.col, p.colAbs)) return std::nullopt;
    // The cell must end where a word would end, so that "RC(" can still be a function and "R1C1X"
    // is not cut short.
    if (i < s_.size() && (WordChar(s_[i]) || s_[i] == '(' || s_[i] == '[')) return std::nullopt;
    // Set before the grid check, so that the caller reports a cell off the grid instead of trying
    // the text as a name.
    matched = true;
    pos_ = i;
    if (p.row < 0 || p.row >= kMaxRows || p.col < 0 || p.col >= kMaxCols) {
      Fail("reference outside the sheet");
      return std::nullopt;
    }
    return p;
  }

  // A reference to `a`, or the area from `a` to the corner `end` reads
  // after a ":".
  template <typename End>
  NodePtr RefOrArea(int sheet, const RefPart& a, End end) {
    auto n = std::make_shared<Node>();
    n->sheet = sheet;
    n->a = a;
    n->kind = Node::Kind::Ref;
    // Blanks skipped in search of a ":" are given back when there is none. When there is one, the
    // sheet named before the first corner holds for the whole area.
    size_t save = pos_;
    Skip();
    if (pos_ < s_.size() && s_[pos_] == ':') {
      ++pos_;
      Skip();
      auto b = end();
      if (!b) return Fail("bad range end");
      n->kind = Node::Kind::Area;
      n->b = *b;
      // Corners kept in order, as the file format and the calculator expect.
      if (n->b.row < n->a.row) std::swap(n->a.row, n->b.row), std::swap(n->a.rowAbs, n->b.rowAbs);
      // Rows and columns are ordered apart from each other, and each takes its "$" mark along:
      // "$C1:A$2" becomes "A1:$C$2".
      if (n->b.col < n->a.col) std::swap(n->a.col, n->b.col), std::swap(n->a.colAbs, n->b.colAbs);
    } else {
      pos_ = save;
    }
    return n;
  }

  NodePtr R1C1Reference(int sheet, bool& matched) {
    auto a = R1C1Cell(matched);
    if (!a) return nullptr;
    // The flag is not needed for the second corner: no match and a cell off the grid both come
    // back empty, and either one fails the area.
    return RefOrArea(sheet, *a, [this] {
      bool second = false;
      return R1C1Cell(second);
    });
  }

  NodePtr Reference(std::string_view word, int sheet) {
    // In this style a cell has been tried before the word gets here, so A1 names are refused
    // instead of being read as cells.
    if (form_.style == RefStyle::R1C1) return Fail("unknown name \"" + std::string(word) + "\"");
    auto a = Part(word);
    if (!a) return Fail("unknown name \"" + std::string(word) + "\"");
    return RefOrArea(sheet, *a, [this] {
      size_t start = pos_;
      while (pos_ < s_.size() && WordChar(s_[pos_])) ++pos_;
      return Part(s_.substr(start, pos_ - start));
    });
  }

  // Called with the opening bracket already read and the name in upper case.
  NodePtr Function(const std::string& name) {
    const FunctionInfo* f = FindFunction(name);
    if (!f) return Fail("unknown function " + name);
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::Func;
    n->text = name;
    n->func = f;
    // "()" means no arguments at all, whereas a place left empty in the loop below counts as one:
    // "IF(A1,)" has two, the second a Missing node. The limits on the count are checked with these
    // included.
    if (!Eat(")")) {
      for (;;) {
        Skip();
        NodePtr arg;
        if (pos_ < s_.size() && (s_[pos_] == ',' || s_[pos_] == ')')) {
          auto m = std::make_shared<Node>();
          m->kind = Node::Kind::Missing;
          arg = m;
        } else {
          arg = Compare();
          if (!arg) return nullptr;
        }
        n->args.push_back(arg);
        if (Eat(",")) continue;
        if (Eat(")")) break;
        return Fail("missing \")\" after the arguments of " + name);
      }
    }
    int argc = int(n->args.size());
    if (argc < f->minArgs || argc > f->maxArgs) return Fail("wrong number of arguments for " + name);
    return n;
  }

  NodePtr String() {
    ++pos_;
    std::string text;
    for (;;) {
      if (pos_ >= s_.size()) return Fail("unterminated text");
      if (s_[pos_] == '"') {
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') {
          text += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      text += s_[pos_++];
    }
    if (text.size() > 255) return Fail("text longer than 255 characters");
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::String;
    n->text = std::move(text);
    return n;
  }

  NodePtr ErrorLiteral() {
    for (std::string_view t : {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"}) {
      std::string_view here = s_.substr(pos_, t.size());
      // The list serves only to give the lengths to try; the error itself comes from the text
      // found. "#NAME?" is thus already recognised at the six characters of "#NULL!".
      if (here.size() == t.size() && ErrorFromText(here)) {
        pos_ += t.size();
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Error;
        n->error = *ErrorFromText(here);
        return n;
      }
    }
    return Fail("unknown error value");
  }

  NodePtr Number() {
    size_t start = pos_;
    while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
    // An exponent is taken only when a digit follows it. In "1e" the number ends after the 1, and
    // the "e" is reported as unexpected text.
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      size_t e = pos_ + 1;
      if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
      if (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) {
        pos_ = e;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      }
    }
    auto d = ParseNumber(s_.substr(start, pos_ - start));
    if (!d) return Fail("bad number");
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::Number;
    n->number = *d;
    return n;
  }
};

// The reverse of Part and Axis. In R1C1 style a relative part is written as its distance from the
// formula's cell: row 3 seen from row 5 is "R[-2]", and the formula's own row is a plain "R".
std::string RefText(const RefPart& p, const RefForm& form) {
  if (form.style == RefStyle::R1C1) {
    auto axis = [](char letter, int value, bool absolute, int origin) {
      std::string s(1, letter);
      if (absolute) return s + std::to_string(value + 1);
      return value == origin ? s : s + "[" + std::to_string(value - origin) + "]";
    };
    return axis('R', p.row, p.rowAbs, form.row) + axis('C', p.col, p.colAbs, form.col);
  }
  std::string name;
  if (p.colAbs) name += '$';
  name += ColumnName(p.col);
  if (p.rowAbs) name += '$';
  name += std::to_string(p.row + 1);
  return name;
}

// Walks the tree with a stack of its own: `enter` writes what precedes a node's arguments, the
// loop writes the separators, and the closing sign follows the last argument. For -(A1+2)% the
// minus and the bracket come on entering, the ")" and the "%" on leaving.
void Print(const Node& root, const SheetNamer& sheets, const RefForm& form, std::string& out) {
  auto prefix = [&](int sheet) {
    if (sheet >= 0 && sheets) out += QuoteSheetName(sheets(sheet)) + "!";
  };
  // Indexed by the value of Op, so the order must follow that of the two-operand operators, and
  // these must all come before Op::Neg.
  static constexpr std::string_view kBinary[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>"};
  // What comes before a node's arguments (all of a leaf); true when it has
  // arguments to print.
  auto enter = [&](const Node& n) {
    switch (n.kind) {
      case Node::Kind::Number: out += FormatNumber(n.number); return false;
      case Node::Kind::String:
        out += '"';
        for (char c : n.text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
        return false;
      case Node::Kind::Bool: out += n.boolean ? "TRUE" : "FALSE"; return false;
      case Node::Kind::Error: out += ErrorText(n.error); return false;
      case Node::Kind::Missing: return false;
      case Node::Kind::BadRef: prefix(n.sheet); out += "#REF!"; return false;
      case Node::Kind::Ref: prefix(n.sheet); out += RefText(n.a, form); return false;
      case Node::Kind::Area: prefix(n.sheet); out += RefText(n.a, form) + ":" + RefText(n.b, form); return false;
      case Node::Kind::Func: out += n.text + "("; return true;
      case Node::Kind::Op:
        if (n.op == Op::Neg) out += '-';
        else if (n.op == Op::Plus) out += '+';
        else if (n.op == Op::Paren) out += '(';
        return !n.args.empty();
      case Node::Kind::Kept:
        if (n.boolean) return !n.args.empty();   // the root shows its tree
        // In a Kept node other than the root, a.col is no column but tells what the text is: the
        // whole piece, the name of a call, or an operator between two arguments.
        switch (static_cast<KeptPiece>(n.a.col)) {
          case KeptPiece::Leaf: out += n.text; return false;
          case KeptPiece::Call: out += n.text + "("; return true;
          case KeptPiece::Infix: return n.args.size() == 2;
        }
        return false;
    }
    return false;
  };
  const auto isCall = [](const Node& n) {
    return n.kind == Node::Kind::Func || (n.kind == Node::Kind::Kept && !n.boolean && static_cast<KeptPiece>(n.a.col) == KeptPiece::Call);
  };
  struct Step {
    const Node* n;
    size_t next;
  };
  std::vector<Step> todo;
  if (enter(root)) todo.push_back({&root, 0});
  while (!todo.empty()) {
    Step& s = todo.back();
    const Node& n = *s.n;
    if (s.next < n.args.size()) {
      if (s.next > 0) {
        if (isCall(n)) out += ',';
        else if (n.kind == Node::Kind::Kept) out += n.text;   // an infix piece
        else if (n.op < Op::Neg) out += kBinary[static_cast<int>(n.op)];
      }
      // The step moves on before the push below, which may move the stack's storage and leave `s`
      // dangling. `n` stays good because it refers to the tree itself.
      const Node& arg = *n.args[s.next++];
      if (enter(arg)) todo.push_back({&arg, 0});
      continue;
    }
    const bool op = n.kind == Node::Kind::Op;
    if (isCall(n) || (op && n.op == Op::Paren)) out += ')';
    else if (op && n.op == Op::Percent) out += '%';
    todo.pop_back();
  }
}

}  // namespace

Node::~Node() {
  if (args.empty()) return;
  // Trees as formulas are typed free themselves the usual way, a level per
  // call; past a depth no formula needs, the arguments this node alone
  // holds are taken apart here, one level at a time, so that no node is
  // freed while freeing its parent.
  thread_local int depth = 0;
  // Each nested destructor on this thread adds a level while it clears its arguments, so the stack
  // grows by at most 64 of them before the loop below takes over.
  if (depth < 64) {
    ++depth;
    args.clear();
    --depth;
    return;
  }
  std::vector<NodePtr> doomed;
  // Leaves and nodes that others still hold are not gathered: clearing the list frees the former
  // at once and merely drops one reference to the latter.
  auto take = [&](std::vector<NodePtr>& from) {
    for (auto& a : from)
      if (a && !a->args.empty() && a.use_count() == 1) doomed.push_back(std::move(a));
    from.clear();
  };
  take(args);
  while (!doomed.empty()) {
    // By the time `n` goes out of scope its arguments have been taken, so its own destructor
    // returns at once.
    NodePtr n = std::move(doomed.back());
    doomed.pop_back();
    take(const_cast<Node&>(*n).args);   // made non-const, and no one else holds it
  }
}

// Applies `map` to every reference, area and bad reference, and gives back the same pointer when
// nothing changed. If only B1 changes in A1+2*B1, the product and the sum are copied, while the
// nodes for A1 and 2 are shared with the old tree.
NodePtr MapRefs(const NodePtr& tree, const std::function<NodePtr(const NodePtr&)>& map) {
  if (!tree) return tree;
  auto leaf = [&](const NodePtr& n) {
    const bool ref = n->kind == Node::Kind::Ref || n->kind == Node::Kind::Area || n->kind == Node::Kind::BadRef;
    return ref ? map(n) : n;
  };
  if (tree->args.empty()) return leaf(tree);
  // Each node's new arguments gather in `done` from `base` on until the
  // node is rebuilt from them (or kept when they are its own).
  struct Step {
    const NodePtr* node;
    size_t next, base;
  };
  std::vector<Step> todo{{&tree, 0, 0}};
  std::vector<NodePtr> done;
  while (!todo.empty()) {
    Step& s = todo.back();
    const Node& n = **s.node;
    if (s.next < n.args.size()) {
      // `next` is advanced before the push below, which may invalidate `s`.
      const NodePtr& arg = n.args[s.next++];
      if (arg->args.empty()) done.push_back(leaf(arg));
      else todo.push_back({&arg, 0, done.size()});
      continue;
    }
    const size_t base = s.base;
    bool changed = false;
    // Arguments are compared as pointers, so `map` must return the node it was given to mean
    // "unchanged"; an equal copy would cause every node above it to be rebuilt.
    for (size_t i = 0; i < n.args.size(); ++i) changed = changed || done[base + i] != n.args[i];
    NodePtr result = *s.node;
    if (changed) {
      // The node may be shared with other trees, so a copy takes the new arguments and the old
      // node stays untouched.
      auto copy = std::make_shared<Node>(n);
      copy->args.assign(std::make_move_iterator(done.begin() + std::ptrdiff_t(base)), std::make_move_iterator(done.end()));
      result = std::move(copy);
    }
    // The node's arguments make way for its single result, which then stands as the next argument
    // of its parent, or as the final result for the root.
    done.resize(base);
    todo.pop_back();
    done.push_back(std::move(result));
  }
  return done.back();
}

ParseResult ParseFormula(std::string_view text, const SheetLookup& sheets, RefForm form) {
  return Parser(text, sheets, form).Run();
}

// Puts an "=" in front, which has to come off again before the text goes to ParseFormula.
std::string PrintFormula(const Node& tree, const SheetNamer& sheets, RefForm form) {
  std::string out = "=";
  Print(tree, sheets, form, out);
  return out;
}

NodePtr Shifted(const NodePtr& tree, Shift shift) {
  if (!tree || shift.IsZero()) return tree;
  return MapRefs(tree, [shift](const NodePtr& p) -> NodePtr {
    const Node& n = *p;
    if (n.kind != Node::Kind::Ref && n.kind != Node::Kind::Area) return p;
    auto moved = std::make_shared<Node>(n);
    moved->a.row = shift.Row(n.a), moved->a.col = shift.Col(n.a);
    if (n.kind == Node::Kind::Area) moved->b.row = shift.Row(n.b), moved->b.col = shift.Col(n.b);
    // Returning the old node when neither corner moved lets MapRefs keep the whole branch shared.
    if (moved->a == n.a && moved->b == n.b) return p;
    return moved;
  });
}

// The span of rows and columns covered by the relative parts alone. B3+$A5 gives rows 2 to 4 and
// only column 1, since the fixed column A is left out.
Reach RelativeReach(const Node& tree) {
  Reach r;
  auto take = [&](const RefPart& p) {
    if (!p.rowAbs) {
      // A bottom less than the top means that no row has been taken yet, so the first one replaces
      // the top instead of being compared with it. The bottom is raised afterwards, as doing so
      // first could hide that state.
      r.top = r.bottom < r.top ? p.row : std::min(r.top, p.row);
      r.bottom = std::max(r.bottom, p.row);
    }
    if (!p.colAbs) {
      r.left = r.right < r.left ? p.col : std::min(r.left, p.col);
      r.right = std::max(r.right, p.col);
    }
  };
  VisitNodes(tree, [&](const Node& n) {
    if (n.kind == Node::Kind::Ref || n.kind == Node::Kind::Area) take(n.a);
    if (n.kind == Node::Kind::Area) take(n.b);
  });
  return r;
}

std::string QuoteSheetName(const std::string& name) {
  bool bare = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) bare = false;
  // A name that reads as a cell in either style is quoted.
  bool r1c1 = false;
  if (bare && (name[0] == 'R' || name[0] == 'r' || name[0] == 'C' || name[0] == 'c')) {
    // The origin makes no difference, because a bare name can't hold an offset in square brackets.
    auto n = ParseFormula(name, nullptr, RefForm{RefStyle::R1C1, 0, 0});
    // A name such as R9999999C1 has the form of a cell even when it lies off the grid. It is known
    // by the word "outside" in the message from R1C1Cell, so the two must change together.
    r1c1 = n.tree || n.error.find("outside") != std::string::npos;
  }
  if (bare && !r1c1 && !ParseCellName(name)) return name;
  std::string q = "'";
  for (char c : name) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

}  // namespace sheet
