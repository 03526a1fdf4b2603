// Moving the references of formulas that share one tree. A formula filled
// over many cells is read once, and each of its cells holds that tree with
// its own shift (workbook.h). When cells move (rows inserted, a sort), each
// cell's references change as that cell reads them; the cell keeps the
// shared tree, read from its new place, wherever its references moved as
// it did, and otherwise gets another tree, made once for every cell of the
// old one whose references changed alike. So a sheet of cells sharing a
// formula of thousands of references moves without a copy per cell.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "sheet/formula.h"

namespace sheet {

// A reference as the cell holding it reads it: Ref, Area or BadRef, its
// sheet (-1 the formula's own) and its places.
struct RefValue {
  Node::Kind kind = Node::Kind::Ref;
  int sheet = -1;
  RefPart a, b;
  bool operator==(const RefValue&) const = default;
};
// What a reference reads after the change.
using RefChange = std::function<RefValue(const RefValue&)>;

class TreeMover {
 public:
  // The tree for a cell that read `tree` with shift `from`, and reads the
  // result with shift `to` (its own place changed by to - from): the tree
  // itself when its references moved as the cell did.
  NodePtr Move(const NodePtr& tree, Shift from, Shift to, const RefChange& change);

 private:
  struct Made {
    uint64_t hash;
    std::vector<RefValue> refs;
    NodePtr tree;
  };
  // Per tree moved (held, so that no other takes its place while the
  // mover lives): its reference leaves in order, and the trees made from it.
  struct Known {
    NodePtr tree;
    std::vector<const Node*> leaves;
    std::vector<Made> made;
  };
  std::unordered_map<const Node*, Known> known_;
  std::vector<RefValue> refs_;
};

}  // namespace sheet
