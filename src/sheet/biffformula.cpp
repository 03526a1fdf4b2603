// Formula trees to BIFF8 tokens and back; strings in the format's encodings.
#include "sheet/biff8.h"

#include <algorithm>
#include <cmath>

namespace sheet::biff {

// A Latin-1 byte has the value of its code point, so widening is the whole conversion. The loop
// repeats it through unsigned char because, where char is signed, the constructor turns 0xE9 into
// 0xFFE9.
std::string Latin1ToUtf8(std::string_view s) {
  std::u16string u(s.begin(), s.end());
  for (size_t i = 0; i < s.size(); ++i) u[i] = char16_t(static_cast<unsigned char>(s[i]));
  return Utf16ToUtf8(u);
}

std::string CharsToUtf8(Cursor& c, size_t count, bool wide) {
  const uint8_t* p = c.Take(wide ? count * 2 : count);
  if (!p) return {};
  if (!wide) return Latin1ToUtf8(std::string_view(reinterpret_cast<const char*>(p), count));
  std::u16string u(count, 0);
  for (size_t i = 0; i < count; ++i) u[i] = char16_t(base::Le16(p + 2 * i));
  return Utf16ToUtf8(u);
}

// Writes the count, an option byte and the characters. The text is cut before the width is chosen,
// so a wide character past the limit does not double the rest. One unit above 0xFF makes all of
// them two bytes: with the short count "é" is 01 00 E9 and "€" is 01 01 AC 20.
void PutString(std::string& out, std::string_view utf8, bool longCount) {
  std::u16string u = Utf8ToUtf16(utf8);
  size_t max = longCount ? 32767 : 255;
  if (u.size() > max) u.resize(max);
  bool wide = false;
  for (char16_t c : u) wide = wide || c > 0xFF;
  if (longCount) Put16(out, uint16_t(u.size()));
  else out += char(u.size());
  out += char(wide ? 1 : 0);
  for (char16_t c : u) {
    if (wide) Put16(out, c);
    else out += char(c);
  }
}

namespace {

// Indexed by the value of Op, so the binary operators must come first in that enum and in this
// order. DecodeFormula relies on the same order when it subtracts 0x03 from a token.
constexpr uint8_t kBinaryPtg[] = {0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};

// The column field also carries the row's flag: 0x4000 marks a relative column, 0x8000 a relative
// row. Column 2 is 0xC002 with both parts relative and 0x0002 with both absolute. ReadRefPart
// undoes this.
void PutCol(std::string& out, const RefPart& p, Shift shift) {
  uint16_t col = uint16_t(shift.Col(p) & 0xFF);
  if (!p.colAbs) col |= 0x4000;
  if (!p.rowAbs) col |= 0x8000;
  Put16(out, col);
}

// A token's class bits: 0x20 reference, 0x40 value, 0x60 array.
uint8_t ClassBits(char c) { return c == 'R' ? 0x20 : c == 'A' ? 0x60 : 0x40; }

// The class argument `i` of `n` takes when `n` itself stands where `cls` is
// expected: inside an array argument everything is an array.
uint8_t ArgClass(const Node& n, size_t i, uint8_t cls) {
  if (n.kind == Node::Kind::Op) return cls == 0x60 ? 0x60 : 0x40;
  uint8_t c = ClassBits(n.func->Param(i));
  // Only a value parameter is raised to array; a reference parameter stays 0x20 even inside an
  // array argument.
  return cls == 0x60 && c == 0x40 ? 0x60 : c;
}

// Sheet `sheet`'s EXTERNSHEET index, or false when there is none.
bool Ixti(int sheet, const std::vector<uint16_t>* ixti, uint16_t& out) {
  if (sheet < 0) return false;
  // Without a table the sheet number is its own index and has to fit 16 bits. With one, a sheet
  // past its end fails, and the whole formula with it.
  if (!ixti) {
    out = uint16_t(sheet);
    return sheet <= 0xFFFF;
  }
  if (size_t(sheet) >= ixti->size()) return false;
  out = (*ixti)[size_t(sheet)];
  return true;
}

// A node without arguments as its token.
bool EncodeLeaf(const Node& n, std::string& out, uint8_t cls, Shift shift, const std::vector<uint16_t>* ixti) {
  uint16_t sheetIndex = 0;
  switch (n.kind) {
    case Node::Kind::Number:
      // 7 becomes 1E 07 00, while 7.5, -1 and 65536 need the eight-byte double. The range is
      // tested before the cast, which is undefined for values outside it. -0.0 passes the
      // comparisons, so signbit sends it to the double form, where its sign survives.
      if (n.number >= 0 && n.number <= 65535 && n.number == double(uint16_t(n.number)) && !std::signbit(n.number)) {
        out += char(0x1E);
        Put16(out, uint16_t(n.number));
      } else {
        out += char(0x1F);
        PutF64(out, n.number);
      }
      return true;
    case Node::Kind::String:
      out += char(0x17);
      PutString(out, n.text, false);
      return true;
    case Node::Kind::Bool:
      out += char(0x1D);
      out += char(n.boolean ? 1 : 0);
      return true;
    case Node::Kind::Error:
      out += char(0x1C);
      out += char(static_cast<uint8_t>(n.error));
      return true;
    case Node::Kind::Missing: out += char(0x16); return true;
    case Node::Kind::BadRef:
      if (n.sheet >= 0) {
        if (!Ixti(n.sheet, ixti, sheetIndex)) return false;
        out += char(0x1C | cls);
        Put16(out, sheetIndex);
      } else {
        out += char(0x0A | cls);
      }
      Put32(out, 0);
      return true;
    case Node::Kind::Ref:
      if (n.sheet >= 0) {
        if (!Ixti(n.sheet, ixti, sheetIndex)) return false;
        out += char(0x1A | cls);
        Put16(out, sheetIndex);
      } else {
        // The class is laid over a base without one: 0x04 becomes 0x24, 0x44 or 0x64. The readers
        // fold the three back to 0x24.
        out += char(0x04 | cls);
      }
      Put16(out, uint16_t(shift.Row(n.a)));
      PutCol(out, n.a, shift);
      return true;
    case Node::Kind::Area:
      if (n.sheet >= 0) {
        if (!Ixti(n.sheet, ixti, sheetIndex)) return false;
        out += char(0x1B | cls);
        Put16(out, sheetIndex);
      } else {
        out += char(0x05 | cls);
      }
      Put16(out, uint16_t(shift.Row(n.a)));
      Put16(out, uint16_t(shift.Row(n.b)));
      PutCol(out, n.a, shift);
      PutCol(out, n.b, shift);
      return true;
    case Node::Kind::Kept: return false;   // written from its own tokens (KeptTokens)
    default: return false;
  }
}

// Reverse Polish: each node's arguments, then the node. Walked with a stack
// of its own (formula.h).
bool Encode(const Node& root, std::string& out, Shift shift, const std::vector<uint16_t>* ixti) {
  struct Step {
    const Node* n;
    size_t next;
    uint8_t cls;
  };
  // Kept for every formula a thread writes: a sheet of formulas would
  // otherwise grow a fresh stack for each.
  thread_local std::vector<Step> todo;
  todo.clear();
  // Set by `enter` for a volatile function at any depth. The mark goes in at position 0 after the
  // walk, so `out` has to be empty on entry; it is built with an explicit length because it
  // contains zero bytes.
  bool isVolatile = false;
  auto enter = [&](const Node& n, uint8_t cls) {
    if (n.kind == Node::Kind::Func) {
      if (!n.func) return false;
      isVolatile = isVolatile || (n.func->flags & FunctionInfo::kVolatile);
    } else if (n.kind != Node::Kind::Op) {
      return EncodeLeaf(n, out, cls, shift, ixti);
    }
    todo.push_back({&n, 0, cls});
    return true;
  };
  if (!enter(root, 0x40)) return false;
  // SUM(A1:A3)*2 pushes the product, then the function; the area is written at once, the function
  // when its arguments run out, then the 2 and last the product's 0x05. The stack is thus the path
  // from the root to the current node.
  while (!todo.empty()) {
    if (out.size() > kMaxFormulaTokens) return false;   // too long to write: no need to go on
    // A copy, because `enter` may push and so move the vector's storage. `next` is raised before
    // that call, as afterwards back() may be the child's step.
    const Step s = todo.back();
    const Node& n = *s.n;
    if (s.next < n.args.size()) {
      ++todo.back().next;
      if (!enter(*n.args[s.next], ArgClass(n, s.next, s.cls))) return false;
      continue;
    }
    todo.pop_back();
    if (n.kind == Node::Kind::Func) {
      const FunctionInfo* f = n.func;
      // A function whose result may be a reference gives one where one is
      // expected; any other gives a value (an array among arrays).
      uint8_t cls = s.cls == 0x60 ? 0x60 : s.cls == 0x20 && (f->flags & FunctionInfo::kReturnsRef) ? 0x20 : 0x40;
      // The fixed form leaves out the count, which DecodeFormula then takes from minArgs; the
      // other stores it in a byte before the function's number.
      if (f->fixed) {
        out += char(0x01 | cls);
        Put16(out, uint16_t(f->biffIndex));
      } else {
        out += char(0x02 | cls);
        out += char(n.args.size());
        Put16(out, uint16_t(f->biffIndex));
      }
      continue;
    }
    switch (n.op) {
      case Op::Plus: out += char(0x12); break;
      case Op::Neg: out += char(0x13); break;
      case Op::Percent: out += char(0x14); break;
      case Op::Paren: out += char(0x15); break;
      default: out += char(kBinaryPtg[static_cast<int>(n.op)]);
    }
  }
  // Volatile functions mark the whole formula, in front.
  if (isVolatile) out.insert(0, std::string("\x19\x01\x00\x00", 4));
  return true;
}

RefPart ReadRefPart(uint16_t row, uint16_t col) {
  return RefPart{row, col & 0xFF, (col & 0x8000) == 0, (col & 0x4000) == 0};
}

}  // namespace

// Encodes into a string of its own, so `out` is unchanged on failure and the volatile mark lands
// directly before these tokens. The size is tested again because the last token and the mark come
// after the loop's test.
bool EncodeFormula(const Node& tree, std::string& out, Shift shift, const std::vector<uint16_t>* ixti) {
  std::string tokens;
  if (!Encode(tree, tokens, shift, ixti) || tokens.size() > kMaxFormulaTokens) return false;
  out += tokens;
  return true;
}

// Relative references become distances from the cell, so a formula filled down a column has one
// key: row 3 seen from row 5 is -2, as is row 4 from row 6. Absolute parts keep their numbers, and
// token classes count as differences. On false, for an unhandled token, a mixed area or short
// input, `key` may hold a partial result and must not be used.
bool RelativeKey(std::string_view tokens, int row, int col, std::string& key) {
  key.clear();
  Cursor c(tokens);
  auto copy = [&](size_t n) {
    const uint8_t* p = c.Take(n);
    if (p) key.append(reinterpret_cast<const char*>(p), n);
  };
  // A row field and its column field: relative parts as distances.
  auto place = [&](uint16_t r, uint16_t cf) {
    int rows = (cf & 0x8000) ? int(r) - row : int(r);
    int cols = (cf & 0x4000) ? int(cf & 0xFF) - col : int(cf & 0xFF);
    Put32(key, uint32_t(rows));
    Put16(key, uint16_t((cf & 0xC000) | (cols & 0x3FFF)));
  };
  auto area = [&]() {
    uint16_t r1 = c.U16(), r2 = c.U16(), c1 = c.U16(), c2 = c.U16();
    // Both corners must be relative in the same parts; A1:A$3 gets no key.
    if ((c1 & 0xC000) != (c2 & 0xC000)) return false;
    place(r1, c1);
    place(r2, c2);
    return true;
  };
  while (c.left() > 0) {
    uint8_t t = c.U8();
    key += char(t);
    if (t >= 0x03 && t <= 0x0E) continue;
    uint8_t base = t >= 0x20 ? uint8_t((t & 0x1F) | 0x20) : t;
    switch (base) {
      case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16: break;
      case 0x17: {
        uint8_t count = c.U8(), option = c.U8();
        key += char(count);
        key += char(option);
        copy(size_t(count) * ((option & 1) ? 2 : 1));
        break;
      }
      case 0x19: {
        uint8_t kind = c.U8();
        uint16_t data = c.U16();
        key += char(kind);
        Put16(key, data);
        if (kind & 0x04) copy(size_t(data + 1) * 2);
        break;
      }
      case 0x1C: case 0x1D: copy(1); break;
      case 0x1E: case 0x21: case 0x29: case 0x2E: case 0x2F: copy(2); break;
      case 0x22: copy(3); break;
      case 0x23: case 0x2A: copy(4); break;
      case 0x20: copy(7); break;
      case 0x26: case 0x27: case 0x28: case 0x39: case 0x3C: copy(6); break;
      case 0x1F: case 0x2B: copy(8); break;
      case 0x3D: copy(10); break;
      case 0x24: {
        // Read in its own statement, since C++ does not fix the order in which call arguments are
        // evaluated and the row comes first.
        uint16_t r = c.U16();
        place(r, c.U16());
        break;
      }
      case 0x25:
        if (!area()) return false;
        break;
      case 0x3A: {
        copy(2);
        uint16_t r = c.U16();
        place(r, c.U16());
        break;
      }
      case 0x3B:
        copy(2);
        if (!area()) return false;
        break;
      default: return false;
    }
  }
  return c.ok();
}

NodePtr DecodeFormula(std::string_view bytes, const FormulaCodec& codec) {
  // One stack for every formula of a file: a sheet of formulas would
  // otherwise grow a fresh one for each.
  thread_local std::vector<NodePtr> stack;
  stack.clear();
  // Empties the stack on every return, so nodes of a failed formula do not live on in the thread
  // until the next call. The returned pointer is copied before this runs.
  struct Clear {
    ~Clear() { stack.clear(); }
  } clearOnReturn;
  Cursor c(bytes);
  // Each token is built in `node` and allocated only once it is kept.
  Node node;
  Node* n = &node;
  auto leaf = [&](Node* made) {
    // Equal constants share one node through the codec, so a decoded node must not be changed in
    // place. The key takes the number's bits, which keeps 0.0 and -0.0 apart and lets a NaN match
    // itself; the kind separates 0, FALSE and a missing argument.
    if (made->kind == Node::Kind::Number || made->kind == Node::Kind::Bool || made->kind == Node::Kind::Error ||
        made->kind == Node::Kind::Missing) {
      uint64_t bits;
      std::memcpy(&bits, &made->number, 8);
      NodePtr& shared = codec.constants[{int(made->kind), bits, int(made->boolean) << 8 | int(made->error)}];
      if (!shared) shared = std::make_shared<Node>(std::move(*made));
      stack.push_back(shared);
      return;
    }
    stack.push_back(std::make_shared<Node>(std::move(*made)));
  };
  auto sheetOf = [&](uint16_t ixti) -> int {
    return ixti < codec.externSheets.size() ? codec.externSheets[ixti] : kExternMissing;
  };
  // Takes the top `argc` operands in the order they were pushed: from x, a, b with argc 2 the node
  // gets a and b, and the stack becomes x, node. Too few operands fail before anything is moved.
  auto apply = [&](Node* made, size_t argc) -> bool {
    if (stack.size() < argc) return false;
    made->args.resize(argc);
    for (size_t i = 0; i < argc; ++i) made->args[i] = std::move(stack[stack.size() - argc + i]);
    stack.resize(stack.size() - argc);
    stack.push_back(std::make_shared<Node>(std::move(*made)));
    return true;
  };
  while (c.left() > 0) {
    uint8_t t = c.U8();
    uint8_t base = t >= 0x20 ? uint8_t((t & 0x1F) | 0x20) : t;
    node = Node();
    if (t >= 0x03 && t <= 0x0E) {
      n->kind = Node::Kind::Op;
      n->op = static_cast<Op>(t - 0x03);
      if (!apply(n, 2)) return nullptr;
      continue;
    }
    switch (base) {
      case 0x12: case 0x13: case 0x14: case 0x15:
        n->kind = Node::Kind::Op;
        n->op = base == 0x12 ? Op::Plus : base == 0x13 ? Op::Neg : base == 0x14 ? Op::Percent : Op::Paren;
        if (!apply(n, 1)) return nullptr;
        break;
      case 0x16: leaf(n); break;   // Missing by default
      case 0x17: {
        size_t count = c.U8();
        bool wide = c.U8() & 1;
        n->kind = Node::Kind::String;
        n->text = CharsToUtf8(c, count, wide);
        leaf(n);
        break;
      }
      case 0x19: {
        uint8_t kind = c.U8();
        uint16_t data = c.U16();
        if (kind & 0x04) c.Skip(size_t(data + 1) * 2);
        // This attribute stands for SUM of the top operand and becomes an ordinary function node.
        // The others leave the operands alone, the volatile mark too, since Encode derives it
        // again from the functions.
        if (kind & 0x10) {
          n->kind = Node::Kind::Func;
          n->text = "SUM";
          n->func = FindFunction("SUM");
          if (!apply(n, 1)) return nullptr;
        }
        break;
      }
      case 0x1C: {
        auto e = ErrorFromByte(c.U8());
        if (!e) return nullptr;
        n->kind = Node::Kind::Error;
        n->error = *e;
        leaf(n);
        break;
      }
      case 0x1D: n->kind = Node::Kind::Bool; n->boolean = c.U8() != 0; leaf(n); break;
      case 0x1E: n->kind = Node::Kind::Number; n->number = c.U16(); leaf(n); break;
      case 0x1F: n->kind = Node::Kind::Number; n->number = c.F64(); leaf(n); break;
      case 0x21:
      case 0x22: {
        size_t argc = base == 0x22 ? (c.U8() & 0x7F) : 0;
        uint16_t index = c.U16() & 0x7FFF;
        const FunctionInfo* f = FindFunction(int(index));
        if (!f) return nullptr;
        if (base == 0x21) argc = size_t(f->minArgs);
        // Refused before `apply` runs, which would otherwise take operands that belong to an
        // enclosing function.
        if (int(argc) < f->minArgs || int(argc) > f->maxArgs) return nullptr;
        n->kind = Node::Kind::Func;
        n->text = std::string(f->name);
        n->func = f;
        if (!apply(n, argc)) return nullptr;
        break;
      }
      case 0x24: {
        uint16_t row = c.U16(), col = c.U16();
        n->kind = Node::Kind::Ref;
        n->a = ReadRefPart(row, col);
        leaf(n);
        break;
      }
      case 0x25: {
        uint16_t r1 = c.U16(), r2 = c.U16(), c1 = c.U16(), c2 = c.U16();
        n->kind = Node::Kind::Area;
        n->a = ReadRefPart(r1, c1);
        n->b = ReadRefPart(r2, c2);
        if (n->b.row < n->a.row || n->b.col < n->a.col) return nullptr;
        leaf(n);
        break;
      }
      case 0x26: case 0x27: case 0x28: c.Skip(6); break;
      case 0x29: c.Skip(2); break;
      case 0x2A: c.Skip(4); n->kind = Node::Kind::BadRef; leaf(n); break;
      case 0x2B: c.Skip(8); n->kind = Node::Kind::BadRef; leaf(n); break;
      case 0x3A: case 0x3B: {
        int sheet = sheetOf(c.U16());
        // Tested ahead of the general negative check, so the formula survives with an error in
        // place of the reference.
        if (sheet == kExternMissing) {
          // A sheet that is not there: #REF!, as the cell shows it.
          c.Skip(base == 0x3A ? 4 : 8);
          n->kind = Node::Kind::BadRef;
          leaf(n);
          break;
        }
        if (sheet < 0) return nullptr;
        n->sheet = sheet;
        if (base == 0x3A) {
          uint16_t row = c.U16(), col = c.U16();
          n->kind = Node::Kind::Ref;
          n->a = ReadRefPart(row, col);
        } else {
          uint16_t r1 = c.U16(), r2 = c.U16(), c1 = c.U16(), c2 = c.U16();
          n->kind = Node::Kind::Area;
          n->a = ReadRefPart(r1, c1);
          n->b = ReadRefPart(r2, c2);
          if (n->b.row < n->a.row || n->b.col < n->a.col) return nullptr;
        }
        leaf(n);
        break;
      }
      case 0x3C: case 0x3D: {
        int sheet = sheetOf(c.U16());
        if (sheet == kExternOther) return nullptr;
        c.Skip(base == 0x3C ? 4 : 8);
        n->kind = Node::Kind::BadRef;
        // A missing sheet becomes -1, which EncodeLeaf writes without a sheet; one that exists
        // stays with the error.
        n->sheet = std::max(sheet, -1);
        leaf(n);
        break;
      }
      default: return nullptr;   // names, arrays, shared formulas: not ours
    }
    // One test covers all the token's reads: a node made from a cut-off field may already be on
    // the stack, but is never returned.
    if (!c.ok()) return nullptr;
  }
  if (!c.ok() || stack.size() != 1) return nullptr;
  return stack.back();
}

}  // namespace sheet::biff
