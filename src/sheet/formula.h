// Formulas: the text a reader types ("=SUM(A1:A3)*2") parsed into a tree, and
// the tree printed back as that text. The same tree is what the ".xls"
// writer turns into tokens and the reader rebuilds from them, and what the
// calculator walks.
//
// Grammar, loosest first (as spreadsheets have it):
//   compare  := concat (("=" | "<>" | "<" | ">" | "<=" | ">=") concat)*
//   concat   := additive ("&" additive)*
//   additive := term (("+" | "-") term)*
//   term     := power (("*" | "/") power)*
//   power    := unary ("^" unary)*
//   unary    := ("-" | "+") unary | postfix
//   postfix  := primary "%"*
//   primary  := number | "text" | TRUE | FALSE | #ERROR | "(" compare ")"
//             | NAME "(" [arg ("," arg)*] ")" | [sheet "!"] cell [":" cell]
// A sheet name is a bare word or 'quoted' with '' for a quote.
//
// References come in the book's style: "B3", "$B$3" (A1), or "R3C2" for
// that cell and "R[1]C[-1]", "RC[2]", "R[-1]C" counted from the formula's
// own cell (R1C1). The tree always holds the cells themselves, so one tree
// prints in either style.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/cellref.h"
#include "sheet/value.h"

namespace sheet {

enum class Op : uint8_t { Add, Sub, Mul, Div, Pow, Concat, Lt, Le, Eq, Ge, Gt, Ne, Neg, Plus, Percent, Paren };

struct RefPart {
  int row = 0, col = 0;
  bool rowAbs = false, colAbs = false;
  bool operator==(const RefPart&) const = default;
};

// How far a cell stands from the cell a shared tree was read for (formulas
// that differ only in where they stand share one tree): the tree's relative
// references (those without "$") move by this much, absolute ones stay.
// Moved past the grid's edge they come round from the other edge, as the
// file format has a formula filled over many cells read them; a tree the
// engine calculates is shared only where that never happens.
struct Shift {
  int32_t bits = 0;   // rows in the high 23 bits, columns in the low 9; both signed
  static Shift By(int rows, int cols) { return Shift{int32_t(uint32_t(rows) << 9) | (cols & 0x1FF)}; }
  int Rows() const { return bits >> 9; }
  int Cols() const { return int32_t(uint32_t(bits) << 23) >> 23; }
  bool IsZero() const { return bits == 0; }
  int Row(const RefPart& p) const { return p.rowAbs ? p.row : (p.row + Rows()) & (kMaxRows - 1); }
  int Col(const RefPart& p) const { return p.colAbs ? p.col : (p.col + Cols()) & (kMaxCols - 1); }
};

struct Node;
using NodePtr = std::shared_ptr<const Node>;
struct FunctionInfo;

// Every walk of a tree (calculation, printing, file tokens, the references it
// reads, moving them, freeing it) keeps its own stack of nodes instead of
// recursing: "=A1+A2+...+A50000" is a tree 50,000 deep, and the thread's
// stack would not hold one call per level.

// Kept: a formula read from a file that this engine cannot make from a
// tree of its own (a function, a defined name, an array constant ... it
// does not know), or a piece of one. The engine writes its tokens back as
// the file had them; only its references follow cells that move. It shows
// the file's last result, unless its tree reads as the engine calculates
// (calls of functions the file names by newer names, "_xlfn.FLOOR.MATH"):
// then the engine calculates it.
//   root  (boolean true): `text` holds the file's tokens (biff8.h), args[0]
//         the formula as far as it reads, for showing, calculating and for
//         the references that move; b the cell it was read for; `number`
//         marks where its references were then (biffkept.cpp); a.col 1
//         when the engine calculates it (KeptCalculated).
//   piece (boolean false): `text` shows it; a.col says how (KeptPiece);
//         a.rowAbs marks a reference kept as the file wrote it (another
//         workbook, a span of sheets).
enum class KeptPiece : uint8_t { Leaf, Call, Infix };

struct Node {
  enum class Kind : uint8_t { Number, String, Bool, Error, Ref, Area, Func, Op, Missing, BadRef, Kept };
  Kind kind = Kind::Missing;
  Op op = Op::Add;
  bool boolean = false;
  ErrorCode error = ErrorCode::Value;
  int sheet = -1;           // Ref/Area/BadRef: -1 for the formula's own sheet
  double number = 0;
  std::string text;         // String: the text; Func: the upper-case name
  RefPart a, b;             // Ref: a; Area: a to b
  const FunctionInfo* func = nullptr;   // Func: its entry in the table
  std::vector<NodePtr> args;

  Node() = default;
  Node(const Node&) = default;
  Node(Node&&) noexcept = default;
  Node& operator=(const Node&) = default;
  Node& operator=(Node&&) noexcept = default;
  ~Node();   // frees the nodes below without recursion
};

// Whether a kept formula's root is calculated rather than showing its
// file's result.
inline bool KeptCalculated(const Node& root) {
  return root.kind == Node::Kind::Kept && root.boolean && root.a.col == 1 && !root.args.empty();
}

namespace fn {
struct Call;
}

// A function the engine knows: its name, its number in ".xls" files, how
// many arguments it takes and how it calculates (functions.h). Fixed
// functions store no argument count.
struct FunctionInfo {
  std::string_view name;
  int biffIndex;
  int minArgs, maxArgs;
  bool fixed;
  // The token class files give each argument, the last repeating: R a
  // reference, V a value, A an array.
  std::string_view params;
  uint8_t flags;
  void (*eval)(fn::Call&);

  enum : uint8_t {
    kVolatile = 1,     // calculated anew each time whatever changed (marked so in files)
    kMakesRefs = 2,    // reads cells it names only while calculating (its precedents are not in the tree)
    kReturnsRef = 4,   // its result may be a reference
  };
  char Param(size_t i) const { return params.empty() ? 'V' : params[std::min(i, params.size() - 1)]; }
};
const FunctionInfo* FindFunction(std::string_view upperName);
const FunctionInfo* FindFunction(int biffIndex);
// A function files name "_xlfn." + `upperName` (newer than their function
// table) that the engine calculates; only kept formulas call these.
const FunctionInfo* FindNewerFunction(std::string_view upperName);

// Calls f(node) for every node of the tree, parents before their arguments;
// `todo` is room for the walk, kept by a caller that walks many trees.
template <typename F>
void VisitNodes(const Node& root, F f, std::vector<const Node*>& todo) {
  todo.assign(1, &root);
  while (!todo.empty()) {
    const Node* n = todo.back();
    todo.pop_back();
    f(*n);
    for (auto it = n->args.rbegin(); it != n->args.rend(); ++it) todo.push_back(it->get());
  }
}
template <typename F>
void VisitNodes(const Node& root, F f) {
  std::vector<const Node*> todo;
  VisitNodes(root, f, todo);
}

// The tree with each reference node (Ref, Area, BadRef) replaced by what
// `map` gives for it (the node itself to keep it). Parts that keep all their
// references are shared with the old tree; the tree itself comes back when
// nothing changed.
NodePtr MapRefs(const NodePtr& tree, const std::function<NodePtr(const NodePtr&)>& map);

// Sheet names to indexes and back, for references into other sheets.
using SheetLookup = std::function<int(std::string_view name)>;   // -1 when unknown
using SheetNamer = std::function<std::string(int index)>;

struct ParseResult {
  NodePtr tree;        // null on failure
  std::string error;   // what went wrong, for the reader
};

// The style references are written in and, for R1C1, the formula's own
// cell that relative references count from.
struct RefForm {
  RefStyle style = RefStyle::A1;
  int row = 0, col = 0;
};

// `text` without the leading "=". Unknown functions, unknown sheets, names and
// references outside the grid fail (in R1C1 style an A1 reference is a
// name). Brackets and calls nested deeper than 64 levels fail.
ParseResult ParseFormula(std::string_view text, const SheetLookup& sheets, RefForm form = {});

// The text as a reader would type it, with the leading "=".
std::string PrintFormula(const Node& tree, const SheetNamer& sheets, RefForm form = {});

// The tree with its relative references moved by `shift`; the tree itself
// when nothing moves.
NodePtr Shifted(const NodePtr& tree, Shift shift);

// The places a tree's relative references reach (the rows of relative row
// parts, the columns of relative column parts), as read for its cell:
// shifted by `s`, the tree reads inside the grid when Fits(s).
struct Reach {
  int top = 0, bottom = -1, left = 0, right = -1;   // bottom < top: no relative row part (columns alike)
  bool Fits(Shift s) const {
    return (bottom < top || (top + s.Rows() >= 0 && bottom + s.Rows() < kMaxRows)) &&
           (right < left || (left + s.Cols() >= 0 && right + s.Cols() < kMaxCols));
  }
};
Reach RelativeReach(const Node& tree);

// Quotes a sheet name for a reference when it is not a bare word.
std::string QuoteSheetName(const std::string& name);

}  // namespace sheet
