// Formulas kept as their files wrote them (formula.h, Node::Kind::Kept; the
// tokens in biff8.h): read as far as this engine reads formulas, to show
// them and to let their references follow cells that move, and written back
// token for token with only those references changed. A formula filled over
// many cells (shared, or an array formula) is one root for all its cells,
// and goes back as one record. Also the tokens of shared formulas, turned
// into each cell's own.
#include <cstring>

#include "base/cp1252.h"
#include "sheet/biff8.h"
#include "sheet/bifffunctions.h"
#include "sheet/cellref.h"

namespace sheet::biff {

namespace {

uint8_t Base(uint8_t ptg) { return ptg >= 0x20 ? uint8_t((ptg & 0x1F) | 0x20) : ptg; }

bool IsRefToken(uint8_t base) {
  return base == 0x24 || base == 0x25 || base == 0x2A || base == 0x2B || base == 0x2C || base == 0x2D ||
         (base >= 0x3A && base <= 0x3D);
}
bool IsAreaToken(uint8_t base) { return base == 0x25 || base == 0x2B || base == 0x2D || base == 0x3B || base == 0x3D; }
bool Is3dToken(uint8_t base) { return base >= 0x3A && base <= 0x3D; }
bool IsDeletedToken(uint8_t base) { return base == 0x2A || base == 0x2B || base == 0x3C || base == 0x3D; }

// Calls f(at, ptg, size) for each token, `size` its bytes after the first;
// false when the tokens are not well formed or f says so.
template <typename F>
bool ForEachToken(std::string_view t, F f) {
  for (size_t at = 0; at < t.size();) {
    const int n = TokenSize(t, at);
    if (n < 0 || t.size() - at - 1 < size_t(n)) return false;
    if (!f(at, uint8_t(t[at]), size_t(n))) return false;
    at += 1 + size_t(n);
  }
  return true;
}

uint16_t U16At(std::string_view t, size_t at) { return base::Le16(t.data() + at); }

// How the places in tokens read: a cell's own tokens hold the cells
// themselves; a shared formula's hold the parts marked relative as
// distances from the cell that reads them (rows signed 16 bits, columns
// signed 8), here `row`, `col`.
struct Origin {
  bool shared = false;
  int row = 0, col = 0;
};

RefPart ReadPart(uint16_t row, uint16_t col, const Origin& o) {
  RefPart p{row, col & 0xFF, (col & 0x8000) == 0, (col & 0x4000) == 0};
  if (o.shared) {
    // Wrapped at the grid's edges, as readers of the format do.
    if (!p.rowAbs) p.row = (o.row + int16_t(row)) & 0xFFFF;
    if (!p.colAbs) p.col = (o.col + int8_t(col & 0xFF)) & 0xFF;
  }
  return p;
}

// A place as tokens with origin `o` hold it: the row field, and the
// column field with its flags.
void PutPart(std::string& rows, std::string& cols, const RefPart& p, const Origin& o) {
  int row = p.row, col = p.col;
  if (o.shared && !p.rowAbs) row -= o.row;
  if (o.shared && !p.colAbs) col -= o.col;
  Put16(rows, uint16_t(row & 0xFFFF));
  Put16(cols, uint16_t((col & 0xFF) | (p.colAbs ? 0 : 0x4000) | (p.rowAbs ? 0 : 0x8000)));
}

std::string A1(const RefPart& p) {
  std::string a1 = p.colAbs ? "$" : "";
  a1 += ColumnName(p.col);
  if (p.rowAbs) a1 += '$';
  a1 += std::to_string(p.row + 1);
  return a1;
}

NodePtr Piece(std::string text, KeptPiece form, std::vector<NodePtr> args = {}, bool ref = false) {
  auto n = std::make_shared<Node>();
  n->kind = Node::Kind::Kept;
  n->text = std::move(text);
  n->a.col = static_cast<int>(form);
  n->a.rowAbs = ref;
  n->args = std::move(args);
  return n;
}

// The node a reference token reads as: a cell or area of this workbook, a
// deleted one, or a piece kept as written (another workbook, a span of
// sheets). Every tree made of kept tokens has one such leaf per reference
// token, in token order: that is how a write finds where each went.
NodePtr RefLeaf(std::string_view t, size_t at, const FormulaCodec& codec, const Origin& origin) {
  const uint8_t base = Base(uint8_t(t[at]));
  size_t p = at + 1;
  int sheet = -1;
  uint16_t ixti = 0;
  if (Is3dToken(base)) {
    ixti = U16At(t, p);
    p += 2;
    sheet = ixti < codec.externSheets.size() ? codec.externSheets[ixti] : kExternMissing;
  }
  auto n = std::make_shared<Node>();
  const bool area = IsAreaToken(base);
  if (area) {
    n->a = ReadPart(U16At(t, p), U16At(t, p + 4), origin);
    n->b = ReadPart(U16At(t, p + 2), U16At(t, p + 6), origin);
  } else {
    n->a = ReadPart(U16At(t, p), U16At(t, p + 2), origin);
  }
  const bool deleted = IsDeletedToken(base);
  if (Is3dToken(base) && sheet == kExternOther) {
    const auto& text = codec.shown->externText;
    std::string where = ixti < text.size() ? text[ixti] : std::string();
    std::string cells = deleted ? "#REF!" : area ? A1(n->a) + ":" + A1(n->b) : A1(n->a);
    return Piece(where.empty() ? cells : where + "!" + cells, KeptPiece::Leaf, {}, true);
  }
  if (deleted || (Is3dToken(base) && sheet == kExternMissing) || (area && (n->b.row < n->a.row || n->b.col < n->a.col))) {
    n->kind = Node::Kind::BadRef;
    n->sheet = sheet >= 0 ? sheet : -1;
    n->a = n->b = RefPart{};
    return n;
  }
  n->kind = area ? Node::Kind::Area : Node::Kind::Ref;
  n->sheet = sheet;
  return n;
}

// Reads kept tokens as far as they read: a tree to show, to calculate
// where it can be and to move.
class KeptReader {
 public:
  KeptReader(const FormulaCodec& codec, std::string_view extra, Origin origin)
      : codec_(codec), extra_(extra), origin_(origin) {}

  NodePtr Read(std::string_view t) {
    bool ok = ForEachToken(t, [&](size_t at, uint8_t ptg, size_t) { return Token(t, at, ptg); });
    if (!ok || !extra_.ok() || stack_.size() != 1) return nullptr;
    return stack_.back();
  }

 private:
  // Trees as deep as their tokens are many: every walk of a tree keeps its
  // own stack (formula.h).
  const FormulaCodec& codec_;
  Cursor extra_;
  Origin origin_;
  std::vector<NodePtr> stack_;

  void Leaf(NodePtr n) { stack_.push_back(std::move(n)); }
  bool Apply(const std::shared_ptr<Node>& n, size_t argc) {
    if (stack_.size() < argc) return false;
    for (size_t i = stack_.size() - argc; i < stack_.size(); ++i) n->args.push_back(std::move(stack_[i]));
    stack_.resize(stack_.size() - argc);
    stack_.push_back(n);
    return true;
  }
  static std::shared_ptr<Node> Make(Node::Kind kind) {
    auto n = std::make_shared<Node>();
    n->kind = kind;
    return n;
  }

  std::string ArrayText() {
    const size_t cols = size_t(extra_.U8()) + 1, rows = size_t(extra_.U16()) + 1;
    std::string out = "{";
    for (size_t r = 0; r < rows && extra_.ok(); ++r) {
      for (size_t c = 0; c < cols && extra_.ok(); ++c) {
        if (c) out += ',';
        switch (extra_.U8()) {
          case 0x01: out += FormatNumber(extra_.F64()); break;
          case 0x02: {
            size_t n = extra_.U16();
            bool wide = extra_.U8() & 1;
            std::string s = CharsToUtf8(extra_, n, wide);
            out += '"';
            for (char ch : s) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            out += '"';
            break;
          }
          case 0x04: out += extra_.U8() ? "TRUE" : "FALSE", extra_.Skip(7); break;
          case 0x10: {
            auto e = ErrorFromByte(extra_.U8());
            out += e ? std::string(ErrorText(*e)) : "#N/A";
            extra_.Skip(7);
            break;
          }
          default: extra_.Skip(8); break;
        }
      }
      if (r + 1 < rows) out += ';';
    }
    return out + "}";
  }

  // The engine's function for an add-in call named "_xlfn." + a name it
  // knows, taking `argc` arguments; null otherwise.
  static const FunctionInfo* Newer(const std::string& name, size_t argc) {
    constexpr std::string_view kPrefix = "_xlfn.";
    if (name.size() <= kPrefix.size() || base::LowerCase(name.substr(0, kPrefix.size())) != kPrefix) return nullptr;
    std::string upper = name.substr(kPrefix.size());
    for (char& ch : upper)
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    const FunctionInfo* f = FindNewerFunction(upper);
    return f && int(argc) >= f->minArgs && int(argc) <= f->maxArgs ? f : nullptr;
  }

  bool Token(std::string_view t, size_t at, uint8_t ptg) {
    const uint8_t base = Base(ptg);
    Cursor c(t.substr(at + 1));
    if (ptg >= 0x03 && ptg <= 0x0E) {
      auto n = Make(Node::Kind::Op);
      n->op = static_cast<Op>(ptg - 0x03);
      return Apply(n, 2);
    }
    switch (base) {
      case 0x0F: case 0x10: case 0x11: {
        static constexpr const char* kText[] = {" ", ",", ":"};
        auto n = std::const_pointer_cast<Node>(Piece(kText[base - 0x0F], KeptPiece::Infix));
        return Apply(n, 2);
      }
      case 0x12: case 0x13: case 0x14: case 0x15: {
        auto n = Make(Node::Kind::Op);
        n->op = base == 0x12 ? Op::Plus : base == 0x13 ? Op::Neg : base == 0x14 ? Op::Percent : Op::Paren;
        return Apply(n, 1);
      }
      case 0x16: Leaf(Make(Node::Kind::Missing)); return true;
      case 0x17: {
        size_t count = c.U8();
        bool wide = c.U8() & 1;
        auto n = Make(Node::Kind::String);
        n->text = CharsToUtf8(c, count, wide);
        Leaf(n);
        return true;
      }
      case 0x19: {
        if (!(c.U8() & 0x10)) return true;   // jumps, spaces: nothing to show
        auto n = Make(Node::Kind::Func);
        n->text = "SUM";
        n->func = FindFunction("SUM");
        return Apply(n, 1);
      }
      case 0x1C: {
        auto e = ErrorFromByte(c.U8());
        if (!e) {
          Leaf(Piece("#N/A", KeptPiece::Leaf));   // an error this engine has no name for
          return true;
        }
        auto n = Make(Node::Kind::Error);
        n->error = *e;
        Leaf(n);
        return true;
      }
      case 0x1D: {
        auto n = Make(Node::Kind::Bool);
        n->boolean = c.U8() != 0;
        Leaf(n);
        return true;
      }
      case 0x1E: case 0x1F: {
        auto n = Make(Node::Kind::Number);
        n->number = base == 0x1E ? c.U16() : c.F64();
        Leaf(n);
        return true;
      }
      case 0x20: Leaf(Piece(ArrayText(), KeptPiece::Leaf)); return true;
      case 0x21: case 0x22: {
        size_t argc = base == 0x22 ? size_t(c.U8() & 0x7F) : 0;
        const int index = c.U16() & 0x7FFF;
        if (base == 0x21) {
          const int fixed = FileFunctionFixedArgs(index);
          if (fixed < 0) return false;
          argc = size_t(fixed);
        }
        if (index == 255) {
          // An add-in or macro function: its first argument names it.
          if (argc == 0 || stack_.size() < argc) return false;
          NodePtr name = stack_[stack_.size() - argc];
          std::string text = name->kind == Node::Kind::Kept ? name->text : "#NAME?";
          stack_.erase(stack_.end() - std::ptrdiff_t(argc));
          if (const FunctionInfo* f = Newer(text, argc - 1)) {
            auto n = Make(Node::Kind::Func);
            n->text = std::move(text);
            n->func = f;
            return Apply(n, argc - 1);
          }
          return Apply(std::const_pointer_cast<Node>(Piece(text, KeptPiece::Call)), argc - 1);
        }
        std::string name(FileFunctionName(index));
        auto n = Make(Node::Kind::Func);
        n->text = name.empty() ? "FUNCTION" + std::to_string(index) : name;
        const FunctionInfo* f = FindFunction(index);
        if (f && int(argc) >= f->minArgs && int(argc) <= f->maxArgs) n->func = f;
        return Apply(n, argc);
      }
      case 0x23: {
        size_t index = c.U16();
        const auto& names = codec_.shown->names;
        Leaf(Piece(index >= 1 && index <= names.size() ? names[index - 1] : "#NAME?", KeptPiece::Leaf));
        return true;
      }
      case 0x39: {
        size_t ixti = c.U16(), index = c.U16();
        const auto& all = codec_.shown->externNames;
        const auto* names = ixti < all.size() ? &all[ixti] : nullptr;
        Leaf(Piece(names && index >= 1 && index <= names->size() ? (*names)[index - 1] : "#NAME?", KeptPiece::Leaf));
        return true;
      }
      case 0x26: {
        // The areas it stands for sit in the extra data; the tokens after
        // it give the same value.
        size_t n = extra_.U16();
        extra_.Skip(n * 8);
        return true;
      }
      case 0x27: case 0x28: case 0x29: case 0x2E: case 0x2F: return true;
      case 0x2C: case 0x2D:
        if (!origin_.shared) return false;   // only shared formulas count from their cell
        Leaf(RefLeaf(t, at, codec_, origin_));
        return true;
      case 0x24: case 0x25: case 0x2A: case 0x2B: case 0x3A: case 0x3B: case 0x3C: case 0x3D:
        Leaf(RefLeaf(t, at, codec_, origin_));
        return true;
      default: return false;   // shared and array formula tokens: the caller's
    }
  }
};

// The leaves a tree made of kept tokens has for their reference tokens, in
// order: the walk meets a node's arguments in token order, and reference
// leaves have none.
void RefLeaves(const NodePtr& n, std::vector<const Node*>& out) {
  if (!n) return;
  VisitNodes(*n, [&](const Node& m) {
    if (m.kind == Node::Kind::Ref || m.kind == Node::Kind::Area || m.kind == Node::Kind::BadRef ||
        (m.kind == Node::Kind::Kept && !m.boolean && m.a.rowAbs))
      out.push_back(&m);
  });
}

// What the references of a tree are, in one number: a kept root holds that
// of its tree as read (in `number`), so a write can tell whether any moved.
double LeavesPrint(const NodePtr& shown) {
  std::vector<const Node*> leaves;
  RefLeaves(shown, leaves);
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](int64_t v) { h = (h ^ uint64_t(v)) * 1099511628211ull; };
  for (const Node* n : leaves) {
    mix(int(n->kind)), mix(n->sheet);
    for (const RefPart* p : {&n->a, &n->b}) mix(p->row), mix(p->col), mix(p->rowAbs), mix(p->colAbs);
  }
  mix(int64_t(leaves.size()));
  double d;
  h &= 0x000FFFFFFFFFFFFFull;   // a finite double, whatever the bits
  std::memcpy(&d, &h, 8);
  return d;
}

bool Moved(const Node& root) { return !root.args.empty() && LeavesPrint(root.args[0]) != root.number; }

// Whether the engine calculates a tree read from kept tokens: every call
// one of its functions, nothing it only shows.
bool Calculable(const NodePtr& shown) {
  if (!shown) return false;
  bool ok = true;
  VisitNodes(*shown, [&](const Node& n) {
    if (n.kind == Node::Kind::Kept || (n.kind == Node::Kind::Func && !n.func)) ok = false;
  });
  return ok;
}

// A kept root's bytes (its `text`):
//   form u8   0 a cell's own tokens; 2 an array formula's (the ARRAY
//             record's); 3 a shared formula's (the SHRFMLA record's, their
//             relative places counted from the root's cell b)
//   size u16, the tokens, size u16, their extra data
//   forms 2 and 3: the head of their record, before its token size (ARRAY:
//   12 bytes, its range, options and 4 bytes; SHRFMLA: 8 bytes, its range,
//   a byte and the count of its cells)
enum : uint8_t { kOwn = 0, kArrayForm = 2, kSharedForm = 3 };
constexpr size_t kArrayHead = 12, kSharedHead = 8;

struct KeptParts {
  uint8_t form = 0;
  std::string_view tokens, extra, head;
};

bool Parts(std::string_view blob, KeptParts& p) {
  Cursor c(blob);
  p.form = c.U8();
  size_t n = c.U16();
  const uint8_t* t = c.Take(n);
  size_t m = c.U16();
  const uint8_t* e = c.Take(m);
  if (!c.ok() || (p.form != kOwn && p.form != kArrayForm && p.form != kSharedForm)) return false;
  p.tokens = std::string_view(reinterpret_cast<const char*>(t), n);
  p.extra = std::string_view(reinterpret_cast<const char*>(e), m);
  p.head = blob.substr(c.pos());
  return p.head.size() == (p.form == kArrayForm ? kArrayHead : p.form == kSharedForm ? kSharedHead : 0);
}

std::string Blob(uint8_t form, std::string_view tokens, std::string_view extra, std::string_view head) {
  std::string b;
  b += char(form);
  Put16(b, uint16_t(tokens.size()));
  b.append(tokens);
  Put16(b, uint16_t(extra.size()));
  b.append(extra);
  b.append(head);
  return b;
}

NodePtr Root(std::string blob, NodePtr shown, int row, int col, bool calculable) {
  auto n = std::make_shared<Node>();
  n->kind = Node::Kind::Kept;
  n->boolean = true;
  n->a.col = calculable && Calculable(shown) ? 1 : 0;
  n->text = std::move(blob);
  n->number = LeavesPrint(shown);
  if (shown) n->args.push_back(std::move(shown));
  n->b = RefPart{row, col, false, false};
  return n;
}

// A record over many cells (ARRAY, SHRFMLA): its head, tokens and extra
// data; `head` bytes before the token size.
bool RecordParts(std::string_view data, size_t head, std::string_view& tokens, std::string_view& extra) {
  if (data.size() < head + 2) return false;
  const size_t n = U16At(data, head);
  if (data.size() - head - 2 < n) return false;
  tokens = data.substr(head + 2, n);
  extra = data.substr(head + 2 + n);
  return tokens.size() <= 0xFFFF && extra.size() <= 0xFFFF;
}

// `t` (places read from `from`) written with each reference as `leaves`
// have it now, places as `to` holds them; references that read #REF! as
// error tokens, never naming an EXTERNSHEET entry the file lacked.
bool Rewrite(std::string_view t, const Origin& from, const std::vector<const Node*>& leaves, const Origin& to,
             ExternTable& externs, std::string& out) {
  out.clear();
  auto dangling = [&](size_t at) { return Is3dToken(Base(uint8_t(t[at]))) && U16At(t, at + 1) >= externs.fromFile; };
  size_t next = 0;
  bool ok = ForEachToken(t, [&](size_t at, uint8_t ptg, size_t size) {
    const uint8_t base = Base(ptg);
    if (!IsRefToken(base)) {
      out.append(t.substr(at, 1 + size));
      return true;
    }
    if (next >= leaves.size()) return false;
    const Node& n = *leaves[next++];
    const uint8_t cls = ptg & 0x60;
    const bool area = IsAreaToken(base), threeD = Is3dToken(base);
    const size_t start = out.size();
    if (n.kind == Node::Kind::Kept || (n.kind == Node::Kind::BadRef && IsDeletedToken(base) && !dangling(at))) {
      // As the file wrote it; where its places count from a cell and the
      // cell it is written for counts otherwise, they are counted again.
      const bool same = from.shared == to.shared && (!from.shared || (from.row == to.row && from.col == to.col));
      if (IsDeletedToken(base) || same) {
        out.append(t.substr(at, 1 + size));
        return true;
      }
      const size_t fields = at + 1 + (threeD ? 2 : 0);
      out.append(t.substr(at, fields - at));
      std::string rows, cols;
      for (size_t k = 0; k < (area ? 2u : 1u); ++k)
        PutPart(rows, cols, ReadPart(U16At(t, fields + 2 * k), U16At(t, fields + (area ? 4 : 2) + 2 * k), from), to);
      out += rows + cols;
      return out.size() - start == 1 + size;
    }
    if (threeD) {
      uint16_t index = U16At(t, at + 1);
      if (n.sheet >= 0) {
        if (size_t(n.sheet) >= externs.ofSheet.size()) return false;
        index = externs.ofSheet[size_t(n.sheet)];
      } else if (n.kind != Node::Kind::BadRef) {
        return false;
      } else if (index >= externs.fromFile) {
        index = externs.NoSheet();
      }
      out += char((n.kind == Node::Kind::BadRef ? (area ? 0x1D : 0x1C) : (area ? 0x1B : 0x1A)) | cls);
      Put16(out, index);
    } else {
      if (n.sheet >= 0) return false;
      const uint8_t own = to.shared ? (area ? 0x0D : 0x0C) : (area ? 0x05 : 0x04);
      out += char((n.kind == Node::Kind::BadRef ? (area ? 0x0B : 0x0A) : own) | cls);
    }
    if (n.kind == Node::Kind::BadRef) {
      out.append(area ? 8 : 4, '\0');
    } else if (area && n.kind == Node::Kind::Area) {
      std::string rows, cols;
      PutPart(rows, cols, n.a, to);
      PutPart(rows, cols, n.b, to);
      out += rows + cols;
    } else if (!area && n.kind == Node::Kind::Ref) {
      std::string rows, cols;
      PutPart(rows, cols, n.a, to);
      out += rows + cols;
    } else {
      return false;
    }
    return out.size() - start == 1 + size;
  });
  return ok && next == leaves.size();
}

bool AnyDangling(std::string_view t, const ExternTable& externs) {
  bool any = false;
  ForEachToken(t, [&](size_t at, uint8_t ptg, size_t) {
    any = any || (Is3dToken(Base(ptg)) && U16At(t, at + 1) >= externs.fromFile);
    return true;
  });
  return any;
}

}  // namespace

int TokenSize(std::string_view t, size_t at) {
  if (at >= t.size()) return -1;
  const uint8_t ptg = uint8_t(t[at]);
  if (ptg >= 0x03 && ptg <= 0x16) return 0;
  auto byte = [&](size_t k) -> int { return t.size() - at > k ? uint8_t(t[at + k]) : -1; };
  switch (Base(ptg)) {
    case 0x01: case 0x02: case 0x24: return 4;
    case 0x17: {
      int n = byte(1), option = byte(2);
      return n < 0 || option < 0 ? -1 : 2 + n * ((option & 1) ? 2 : 1);
    }
    case 0x19: {
      int kind = byte(1), lo = byte(2), hi = byte(3);
      if (hi < 0) return -1;
      return 3 + ((kind & 0x04) ? ((lo | (hi << 8)) + 1) * 2 : 0);
    }
    case 0x1C: case 0x1D: return 1;
    case 0x1E: case 0x21: case 0x29: case 0x2E: case 0x2F: return 2;
    case 0x22: return 3;
    case 0x23: case 0x2A: case 0x2C: return 4;
    case 0x1F: case 0x25: case 0x2B: case 0x2D: return 8;
    case 0x20: return 7;
    case 0x26: case 0x27: case 0x28: case 0x39: case 0x3A: case 0x3C: return 6;
    case 0x3B: case 0x3D: return 10;
    default: return -1;
  }
}

NodePtr KeepFormula(std::string_view tokens, std::string_view extra, int row, int col, const FormulaCodec& codec) {
  bool ownTokens = ForEachToken(tokens, [](size_t, uint8_t ptg, size_t) {
    uint8_t b = Base(ptg);
    return b != 0x01 && b != 0x02 && b != 0x2C && b != 0x2D;
  });
  if (!ownTokens || tokens.size() > 0xFFFF || extra.size() > 0xFFFF) return nullptr;
  NodePtr shown = KeptReader(codec, extra, Origin{}).Read(tokens);
  if (!shown) return nullptr;
  return Root(Blob(kOwn, tokens, extra, {}), std::move(shown), row, col, true);
}

NodePtr KeepArrayFormula(std::string_view array, int row, int col, const FormulaCodec& codec) {
  std::string_view tokens, extra;
  if (!RecordParts(array, kArrayHead, tokens, extra)) return nullptr;
  NodePtr shown = KeptReader(codec, extra, Origin{}).Read(tokens);
  if (!shown) return nullptr;
  return Root(Blob(kArrayForm, tokens, extra, array.substr(0, kArrayHead)), std::move(shown), row, col, false);
}

NodePtr KeepSharedFormula(std::string_view shared, int row, int col, const FormulaCodec& codec) {
  std::string_view tokens, extra;
  if (!RecordParts(shared, kSharedHead, tokens, extra)) return nullptr;
  bool known = ForEachToken(tokens, [](size_t, uint8_t ptg, size_t) { return Base(ptg) != 0x01 && Base(ptg) != 0x02; });
  NodePtr shown = known ? KeptReader(codec, extra, Origin{true, row, col}).Read(tokens) : nullptr;
  if (!shown) return nullptr;
  return Root(Blob(kSharedForm, tokens, extra, shared.substr(0, kSharedHead)), std::move(shown), row, col, true);
}

bool KeptServesItsCellOnly(const Node& root) {
  KeptParts p;
  if (root.kind != Node::Kind::Kept || !root.boolean || !Parts(root.text, p) || root.args.empty()) return false;
  std::vector<const Node*> leaves;
  RefLeaves(root.args[0], leaves);
  size_t next = 0;
  bool counts = false;
  ForEachToken(p.tokens, [&](size_t at, uint8_t ptg, size_t) {
    const uint8_t base = Base(ptg);
    if (!IsRefToken(base) || next >= leaves.size()) return true;
    const Node& leaf = *leaves[next++];
    if (leaf.kind != Node::Kind::Kept || IsDeletedToken(base)) return true;
    const size_t fields = at + 1 + (Is3dToken(base) ? 2 : 0) + (IsAreaToken(base) ? 4 : 2);
    for (size_t k = 0; k < (IsAreaToken(base) ? 2u : 1u); ++k) counts = counts || (U16At(p.tokens, fields + 2 * k) & 0xC000);
    return true;
  });
  return counts;
}

std::optional<KeptForm> KeptFormOf(const Node& root) {
  KeptParts p;
  if (root.kind != Node::Kind::Kept || !root.boolean || !Parts(root.text, p)) return std::nullopt;
  return p.form == kArrayForm ? KeptForm::Array : p.form == kSharedForm ? KeptForm::Shared : KeptForm::Own;
}

bool KeptRecordRange(const Node& root, Range& out) {
  KeptParts p;
  if (root.kind != Node::Kind::Kept || !root.boolean || !Parts(root.text, p) || p.head.size() < 6) return false;
  const int top = U16At(p.head, 0), bottom = U16At(p.head, 2), left = uint8_t(p.head[4]), right = uint8_t(p.head[5]);
  if (bottom < top || right < left) return false;
  out = Range{top, left, bottom, right};
  return true;
}

bool KeptCellTokens(const Node& effective, int row, int col, ExternTable& externs, std::string& tokens,
                    std::string& extra) {
  tokens.clear(), extra.clear();
  KeptParts p;
  if (effective.kind != Node::Kind::Kept || !effective.boolean || !Parts(effective.text, p) || p.form == kArrayForm)
    return false;
  extra.assign(p.extra);
  // An entry past the file's own table: the writer's table holds something
  // else there.
  if (p.form == kOwn && !Moved(effective) && !AnyDangling(p.tokens, externs)) {
    tokens.assign(p.tokens);
    return true;
  }
  std::vector<const Node*> leaves;
  RefLeaves(effective.args.empty() ? nullptr : effective.args[0], leaves);
  // A shared formula's places count from the cell they are read for: this one.
  const Origin from = p.form == kSharedForm ? Origin{true, row, col} : Origin{};
  return Rewrite(p.tokens, from, leaves, Origin{}, externs, tokens);
}

bool KeptGroupRecord(const Node& root, Shift shift, const Range& range, size_t cells, ExternTable& externs,
                     std::string& record) {
  record.clear();
  KeptParts p;
  if (root.kind != Node::Kind::Kept || !root.boolean || !Parts(root.text, p) || p.form == kOwn) return false;
  std::string head(p.head);
  head[0] = char(range.top & 0xFF), head[1] = char(range.top >> 8);
  head[2] = char(range.bottom & 0xFF), head[3] = char(range.bottom >> 8);
  head[4] = char(range.left), head[5] = char(range.right);
  if (p.form == kSharedForm) head[7] = char(std::min<size_t>(cells, 255));
  std::string tokens;
  if (p.form == kSharedForm) {
    // Its places count from each cell: the same for the cells wherever
    // they now stand, unless its references moved.
    const Origin origin{true, root.b.row, root.b.col};
    if (!Moved(root) && !AnyDangling(p.tokens, externs)) {
      tokens.assign(p.tokens);
    } else {
      std::vector<const Node*> leaves;
      RefLeaves(root.args.empty() ? nullptr : root.args[0], leaves);
      if (!Rewrite(p.tokens, origin, leaves, origin, externs, tokens)) return false;
    }
  } else {
    // The same cells for every cell of the array, as the array now reads them.
    const NodePtr effective = Shifted(std::make_shared<Node>(root), shift);
    if (!Moved(*effective) && !AnyDangling(p.tokens, externs)) {
      tokens.assign(p.tokens);
    } else {
      std::vector<const Node*> leaves;
      RefLeaves(effective->args.empty() ? nullptr : effective->args[0], leaves);
      if (!Rewrite(p.tokens, Origin{}, leaves, Origin{}, externs, tokens)) return false;
    }
  }
  record = head;
  Put16(record, uint16_t(tokens.size()));
  record += tokens;
  record.append(p.extra);
  return true;
}

bool SharedToCell(std::string_view t, int row, int col, std::string& out) {
  out.clear();
  auto place = [&](uint16_t r, uint16_t c, std::string& to, bool rowFirst) {
    int rr = (c & 0x8000) ? (row + int16_t(r)) & 0xFFFF : r;
    int cc = (c & 0x4000) ? (col + int8_t(c & 0xFF)) & 0xFF : (c & 0xFF);
    if (rowFirst) Put16(to, uint16_t(rr));
    return uint16_t((c & 0xC000) | cc);
  };
  return ForEachToken(t, [&](size_t at, uint8_t ptg, size_t size) {
    const uint8_t base = Base(ptg), cls = ptg & 0x60;
    if (base == 0x2C || base == 0x2D || base == 0x3A || base == 0x3B) {
      const bool area = base == 0x2D || base == 0x3B;
      size_t p = at + 1;
      if (base == 0x2C) out += char(0x04 | cls);
      else if (base == 0x2D) out += char(0x05 | cls);
      else {
        out += char(ptg);
        out.append(t.substr(p, 2));
        p += 2;
      }
      if (area) {
        uint16_t r1 = U16At(t, p), r2 = U16At(t, p + 2), c1 = U16At(t, p + 4), c2 = U16At(t, p + 6);
        std::string rows;
        uint16_t a = place(r1, c1, rows, true), b = place(r2, c2, rows, true);
        out += rows;
        Put16(out, a), Put16(out, b);
      } else {
        uint16_t r = U16At(t, p), c = U16At(t, p + 2);
        std::string rows;
        uint16_t a = place(r, c, rows, true);
        out += rows;
        Put16(out, a);
      }
      return true;
    }
    if (base == 0x01 || base == 0x02) return false;
    out.append(t.substr(at, 1 + size));
    return true;
  });
}

}  // namespace sheet::biff
