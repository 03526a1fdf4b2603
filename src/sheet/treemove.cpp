#include "sheet/treemove.h"

namespace sheet {

namespace {

RefValue ValueOf(const Node& n) { return RefValue{n.kind, n.sheet, n.a, n.b}; }

// The places of the relative parts read from a cell `s` away, and back.
RefPart Read(RefPart p, Shift s) {
  p.row = s.Row(p), p.col = s.Col(p);
  return p;
}
RefPart Unread(RefPart p, Shift s) {
  if (!p.rowAbs) p.row -= s.Rows();
  if (!p.colAbs) p.col -= s.Cols();
  return p;
}

}  // namespace

NodePtr TreeMover::Move(const NodePtr& tree, Shift from, Shift to, const RefChange& change) {
  if (!tree) return tree;
  Known& known = known_[tree.get()];
  if (!known.tree) {
    known.tree = tree;
    VisitNodes(*tree, [&](const Node& n) {
      if (n.kind == Node::Kind::Ref || n.kind == Node::Kind::Area || n.kind == Node::Kind::BadRef)
        known.leaves.push_back(&n);
    });
  }
  // Each reference as it reads after the change, in the tree's own places.
  refs_.clear();
  bool changed = false;
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&](int64_t v) { hash = (hash ^ uint64_t(v)) * 1099511628211ull; };
  for (const Node* leaf : known.leaves) {
    const RefValue was = ValueOf(*leaf);
    RefValue now = was;
    if (was.kind != Node::Kind::BadRef) {
      // A cell reference has no second corner: it stays as it is.
      const bool area = was.kind == Node::Kind::Area;
      RefValue seen = was;
      seen.a = Read(was.a, from);
      if (area) seen.b = Read(was.b, from);
      now = change(seen);
      if (now.kind == Node::Kind::BadRef) {
        now.a = now.b = RefPart{};
      } else {
        now.a = Unread(now.a, to);
        now.b = area ? Unread(now.b, to) : was.b;
      }
    }
    changed = changed || !(now == was);
    mix(int(now.kind)), mix(now.sheet);
    for (const RefPart* p : {&now.a, &now.b}) mix(p->row), mix(p->col), mix(p->rowAbs), mix(p->colAbs);
    refs_.push_back(now);
  }
  if (!changed) return tree;
  for (const Made& m : known.made)
    if (m.hash == hash && m.refs == refs_) return m.tree;
  size_t next = 0;
  NodePtr made = MapRefs(tree, [&](const NodePtr& n) -> NodePtr {
    const RefValue& now = refs_[next++];
    if (now == ValueOf(*n)) return n;
    auto m = std::make_shared<Node>(*n);
    m->kind = now.kind, m->sheet = now.sheet, m->a = now.a, m->b = now.b;
    return m;
  });
  known.made.push_back(Made{hash, refs_, made});
  return made;
}

}  // namespace sheet
