// The multi-tag index layer: tags and their cursors, navigation, seek and
// key maintenance on the B-tree of tzndxlow.h.
#include "dbase/tzndx.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/oem437.h"
#include "dbase/dbf4.h"
#include "dbase/engine.h"
#include "dbase/tzndxint.h"
#include "dbase/tzparser.h"
#include "dbase/tzutils.h"

namespace dbase {

using mdx::Node;

// ---------------------------------------------------------------- tags

int Tag::Compare(const uint8_t* a, const uint8_t* b, int length) const {
  // A character key is compared over the caller's length, so a shorter search text matches as a
  // prefix; other key types are compared whole. Negating the result for a descending tag lets
  // every search below treat the tree as ascending.
  int r = mdx::CompareKeys(type, a, b, type == 'C' ? length : keyLength);
  return descending ? -r : r;
}

// The flag counts just for tags with a FOR condition. AddKey sets it with each entry it inserts,
// and the removal of the last entry clears it.
bool Tag::Empty(const Table& table) const {
  return table.recordCount <= 0 || (anchor[mdx::tag::kHasFor] && !anchor[mdx::tag::kForSatisfied]);
}

// ---------------------------------------------------------------- index

MdxIndex::MdxIndex(Engine& engine, std::string path) : semaphore(engine), engine_(engine), path_(std::move(path)) {}

MdxIndex::~MdxIndex() {
  // Flush reports a failed write through SetError, which can raise an exception in exception mode.
  // A destructor must not throw, so dispatching is off until the writes and the logout are done.
  const bool saved = engine_.SetDispatchErrors(false);
  Flush();
  semaphore.Logout();
  engine_.SetDispatchErrors(saved);
}

std::string MdxIndex::NameFor(const Tag* tag) const {
  return tag ? path_ + " [tag: " + tag->name + "]" : path_;
}

// The result is false in every case, so a caller can record the error and leave in one return
// statement.
bool MdxIndex::Fail(uint16_t code, const std::string& detail) {
  engine_.SetError(code, detail);
  return false;
}

bool MdxIndex::ReadNode(const Tag& tag, uint32_t block, Node& node) {
  // The entry length fixes where each key and number lies in the node, so it must be set before
  // the node is used.
  node.entryLength = tag.entryLength;
  if (block == 0)
    return Fail(254, "Invalid Node Number (0) in DBF Area " + std::to_string(engine_.CurrentArea()) + ", Order " +
                         std::to_string(tag.number) + " " + NameFor(&tag) + " [GetNode]");
  // A child link into the file header or onto a tag header is no node.
  bool onHeader = block < uint32_t(mdx::kHeaderSize / mdx::kBlock);
  for (const auto& t : tags) onHeader = onHeader || block == t->headerBlock;
  if (onHeader)
    return Fail(err::kCorruptedIndex, "Corrupted index: link to block " + std::to_string(block) + " in a header: " +
                                          NameFor(&tag) + " [SeekAndRead]");
  size_t got = 0;
  uint16_t code = file_->ReadAt(int64_t(block) * mdx::kBlock, node.bytes, mdx::kNodeSize, got);
  if (code != 0) return Fail(code, "Error reading index file: " + NameFor(&tag) + " [SeekAndRead]");
  // The count comes from the file. Checking it against the tag's capacity keeps the searches,
  // which index entries up to that count, within the node's bytes.
  if (got < size_t(mdx::kNodeSize) || node.Count() > tag.maxKeys)
    return Fail(err::kCorruptedIndex, "Corrupted index node " + std::to_string(block) + ": " + NameFor(&tag) +
                                          " [SeekAndRead]");
  return true;
}

bool MdxIndex::WriteNode(const Tag& tag, uint32_t block, const Node& node) {
  uint16_t code = file_->WriteAt(int64_t(block) * mdx::kBlock, node.bytes, mdx::kNodeSize);
  if (code != 0) return Fail(code, "Error writing index file: " + NameFor(&tag) + " [SeekAndWrite]");
  // The new count differs from seen_, which makes Relocate look up the cursor's entry again before
  // the next step.
  ++changes_;
  return true;
}

uint32_t MdxIndex::AppendBlock() {
  int64_t size = 0;
  file_->Size(size);
  // Rounds the file size up to whole blocks: a size one byte beyond 10 blocks gives block 11. The
  // block is chosen from the size alone and not reserved, so a caller must write the node before
  // asking for another block, or it gets the same one twice.
  size = (size + mdx::kBlock - 1) / mdx::kBlock * mdx::kBlock;
  uint32_t block = uint32_t(size / mdx::kBlock);
  // The node takes two blocks: the counter tells other programs the next
  // free one, the file's block count after the node.
  mdx::Put32(header_ + 32, block + 2);
  // The header stays in memory until Flush writes it.
  headerDirty_ = true;
  return block;
}

bool MdxIndex::WriteAnchor(Tag& tag) {
  const bool shared = !engine_.Area() || !engine_.Area()->exclusive;
  // Other programs may read the anchor meanwhile, so a shared table takes the semaphore byte for
  // the write. If the lock fails, headerDirty stays set and a later Flush tries again.
  if (shared && engine_.settings.network && file_->LockRange(false, 0, 1) != 0)
    return Fail(err::kLockViolation, "Could not lock index for writing anchor node " + NameFor(&tag));
  uint16_t code = file_->WriteAt(int64_t(tag.headerBlock) * mdx::kBlock, tag.anchor, mdx::kAnchorSize);
  if (shared && engine_.settings.network) file_->LockRange(true, 0, 1);
  if (code != 0) return Fail(code, "Error writing index file:  " + NameFor(&tag) + " [WriteAnchor]");
  tag.headerDirty = false;
  return true;
}

bool MdxIndex::ReadAnchors() {
  for (auto& tag : tags) {
    size_t got = 0;
    // The anchor is read into a buffer first, so a failed or short read leaves the tag's present
    // anchor untouched.
    uint8_t fresh[mdx::kAnchorSize];
    uint16_t code = file_->ReadAt(int64_t(tag->headerBlock) * mdx::kBlock, fresh, mdx::kAnchorSize, got);
    if (code != 0 || got < size_t(mdx::kAnchorSize))
      return Fail(code ? code : err::kCorruptedIndex, "Error reading index file:  " + NameFor(tag.get()) +
                                                          " [ReadAnchorNodes]");
    std::memcpy(tag->anchor, fresh, sizeof fresh);
  }
  return true;
}

void MdxIndex::Flush() {
  if (!file_) return;
  for (auto& tag : tags)
    if (tag->headerDirty) WriteAnchor(*tag);
  if (headerDirty_) {
    // The dirty mark is cleared just after a successful write, so a failed one is repeated by the
    // next Flush.
    if (file_->WriteAt(0, header_, mdx::kHeaderSize) == 0) headerDirty_ = false;
  }
}

// The change check: another program's update moved the semaphore counter.
void MdxIndex::CheckChanges() {
  if (semaphore.Changed()) {
    // The other program may have given a tag a new root, so the anchors must be fresh before the
    // next descent. Raising changes_ then marks the cursor's copied nodes as stale.
    ReadAnchors();
    ++changes_;
  }
}

// ---- descents

// Reads `block` as the next node down the path. A link back to a node
// already on the path loops; the depth cap bounds a chain of fresh links.
bool MdxIndex::Enter(const Tag& tag, Path& path, uint32_t block) {
  if (path.size() >= size_t(mdx::kMaxDepth))
    return Fail(err::kCorruptedIndex, "Index tree too deep (a child link loops): " + NameFor(&tag) + " [GetNode]");
  for (const Level& above : path)
    if (above.block == block)
      return Fail(err::kCorruptedIndex, "Corrupted index: a child link loops back to node " + std::to_string(block) +
                                            ": " + NameFor(&tag) + " [GetNode]");
  // The level is added before its node is read, so after a failure the path ends in a level that
  // must not be used.
  path.emplace_back();
  Level& level = path.back();
  level.block = block;
  return ReadNode(tag, block, level.node) && SoundRoot(tag, path);
}

// Finds the first place whose key is not below the search key, hence the first of several equal
// keys. With keys 10, 20, 30 a search for 20 ends at position 1 and one for 35 at position 3. In a
// branch, position 3 is the pointer slot after the last key; in a leaf it is no entry, so callers
// test OnEntry and may have to StepNext.
bool MdxIndex::Descend(const Tag& tag, const uint8_t* key, int length, Path& path) {
  path.clear();
  uint32_t block = tag.Root();
  for (;;) {
    if (!Enter(tag, path, block)) return false;
    Level& level = path.back();
    const Node& n = level.node;
    const int count = n.Count();
    int lo = 0, hi = count;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (tag.Compare(n.Key(mid), key, length) < 0) lo = mid + 1;
      else hi = mid;
    }
    level.pos = lo;
    if (n.IsLeaf()) return true;
    block = n.Number(lo);
  }
}

// Extends the path from the given block down to its first or last leaf. It does not clear the
// path, so a walk from the root needs an empty one.
bool MdxIndex::Edge(const Tag& tag, uint32_t block, Path& path, bool last) {
  for (;;) {
    if (!Enter(tag, path, block)) return false;
    Level& level = path.back();
    const int count = level.node.Count();
    const bool leaf = level.node.IsLeaf();
    // A branch of 5 keys has its last child in slot 5, while a leaf of 5 keys has its last entry
    // at 4. An empty leaf gets position 0, which OnEntry rejects.
    level.pos = last ? (leaf ? std::max(count - 1, 0) : count) : 0;
    if (leaf) return true;
    block = level.node.Number(level.pos);
  }
}

// The writer replaces a root left with one child by that child, so a root
// branch without keys is damage: a count cut to 0 hides every other child.
bool MdxIndex::SoundRoot(const Tag& tag, const Path& path) {
  const Level& level = path.back();
  // Below the root a branch without keys is legal: RemoveChild leaves one when a single child
  // remains, so deeper levels are not checked.
  if (path.size() != 1 || level.block != tag.Root() || level.node.IsLeaf() || level.node.Count() > 0) return true;
  return Fail(err::kCorruptedIndex, "Corrupted index: root node " + std::to_string(level.block) +
                                        " has no keys: " + NameFor(&tag) + " [GetNode]");
}

// A step in a new direction starts a new record of the leaves met, with the
// leaf the walk stands on.
void MdxIndex::Turn(Path& path, int direction) {
  // Without this reset, turning round would meet leaves already recorded and report a sound tree
  // as corrupted.
  if (path.direction == direction) return;
  path.direction = direction;
  path.leaves.clear();
  if (!path.empty()) path.leaves.insert(path.back().block);
}

// Stepping one way, a walk meets every leaf once: a leaf met again was
// reached through a link that loops or a subtree listed twice.
bool MdxIndex::NewLeaf(const Tag& tag, Path& path) {
  if (path.leaves.insert(path.back().block).second) return true;
  return Fail(err::kCorruptedIndex, "Corrupted index: leaf " + std::to_string(path.back().block) +
                                        " reached twice in one walk: " + NameFor(&tag) + " [GetNode]");
}

// Moves within the leaf while it can, then climbs until a branch has a further child and goes down
// that child's left edge. False means the end or an error; at the end the path is empty, and
// ErrorCode tells the two apart.
bool MdxIndex::StepNext(const Tag& tag, Path& path) {
  if (path.empty()) return false;
  Turn(path, +1);
  Level& leaf = path.back();
  if (leaf.pos + 1 < leaf.node.Count()) {
    ++leaf.pos;
    return true;
  }
  path.pop_back();
  while (!path.empty()) {
    Level& top = path.back();
    if (top.pos < top.node.Count()) {
      ++top.pos;
      if (!Edge(tag, top.node.Number(top.pos), path, false) || !NewLeaf(tag, path)) return false;
      if (path.back().node.Count() > 0) return true;
      // The leaf is empty, so just that level is dropped and its parent tries the next child.
      path.pop_back();
      continue;
    }
    path.pop_back();
  }
  return false;
}

bool MdxIndex::StepPrior(const Tag& tag, Path& path) {
  if (path.empty()) return false;
  Turn(path, -1);
  Level& leaf = path.back();
  if (leaf.pos > 0) {
    --leaf.pos;
    return true;
  }
  path.pop_back();
  while (!path.empty()) {
    Level& top = path.back();
    if (top.pos > 0) {
      --top.pos;
      // The mirror of StepNext: the child before is entered along its right edge, so the walk
      // arrives at its highest entry.
      if (!Edge(tag, top.node.Number(top.pos), path, true) || !NewLeaf(tag, path)) return false;
      if (path.back().node.Count() > 0) return true;
      path.pop_back();
      continue;
    }
    path.pop_back();
  }
  return false;
}

bool MdxIndex::OnEntry(const Path& path) {
  return !path.empty() && path.back().pos < path.back().node.Count();
}

// ---- keys

std::string MdxIndex::MakeKey(Tag& tag) {
  // The expressions are evaluated on the area's current record, so that record must be the one
  // whose key is wanted.
  const Value& v = Evaluate(engine_, *tag.keyExpr);
  std::string key;
  switch (tag.type) {
    case 'C': {
      key = v.text;
      WorkArea* a = engine_.Area();
      if (a && a->table.oem) key = base::AnsiToOem(key);
      // Every stored key has the full width: with a key length of 4, AB becomes AB and two blanks,
      // and a longer text is cut.
      key.resize(size_t(tag.keyLength), ' ');
      break;
    }
    case 'N': key = mdx::NumericKeyOf(v.number, tag.keyExpr->decimals); break;
    default: key = mdx::DateKeyOf(v.number); break;
  }
  return key;
}

bool MdxIndex::ForHolds(Tag& tag) {
  if (!tag.forExpr) return true;
  return Evaluate(engine_, *tag.forExpr).logical != 0;
}

// ---- insertion

bool MdxIndex::InsertAt(Tag& tag, Path& path, size_t d, int pos, uint32_t number, const std::string& key,
                        uint32_t nextPointer, const std::string* nextKey) {
  // Puts an entry into the node at level d and splits it when full. For a leaf, number is a
  // record; for a branch, a child block. After a child split, nextPointer and nextKey describe the
  // right half: the new entry takes the left half, and the old entry for that child, pushed to the
  // following slot, is turned to the right half.
  Level& level = path[d];
  Node& node = level.node;
  const int n = node.Count();
  const bool leaf = node.IsLeaf();
  auto finish = [&](Node& target, int at) {
    // Slot at + 1 may be the pointer slot behind the last key. It has a number but no key, hence
    // the separate test for the key.
    if (nextPointer) target.SetNumber(at + 1, nextPointer);
    if (nextKey && at + 1 < target.Count()) std::memcpy(target.Key(at + 1), nextKey->data(), size_t(tag.keyLength));
  };
  // A branch keeps one entry free: the Free Pascal dataset takes a branch
  // holding the maximum number of keys for a leaf.
  if (n < (leaf ? tag.maxKeys : tag.maxKeys - 1)) {
    node.InsertAt(pos, number, reinterpret_cast<const uint8_t*>(key.data()), tag.keyLength);
    finish(node, pos);
    if (!WriteNode(tag, level.block, node)) return false;
    // A key appended at a leaf's end may rise above its parent's key.
    if (leaf && pos == n && d > 0) RaiseHigh(tag, path, d - 1, key);
    return true;
  }
  // Split: the new right node takes the upper half with the pointer slot.
  const int h = n / 2, keep = n - h;
  // With 5 keys, h is 2 and keep is 3. A leaf leaves entries 0 to 2 on the left and moves 3 and 4.
  // A branch moves keys 3 and 4 with the last pointer, and its entry 2 loses the key to become the
  // left half's pointer slot: 2 keys and 3 children on each side.
  Node right;
  right.Clear();
  right.entryLength = tag.entryLength;
  std::memcpy(right.Entry(0), node.Entry(keep), size_t(h) * size_t(tag.entryLength) + 4);
  right.SetCount(h);
  Node left = node;
  std::memset(left.Entry(keep), 0, size_t(mdx::kNodeSize) - size_t(8 + keep * tag.entryLength));
  if (leaf) {
    left.SetCount(keep);
  } else {
    left.SetNumber(keep - 1, node.Number(keep - 1));
    std::memset(left.Key(keep - 1), 0, size_t(tag.entryLength - 4));
    left.SetCount(keep - 1);
  }
  const uint32_t rightBlock = AppendBlock();
  const int leftLimit = leaf ? keep : keep - 1;
  // With keep at 3, a leaf position of 3 becomes position 0 on the right. In a branch, position 2
  // is the left half's pointer slot and still belongs to the left, because the child that was
  // split hangs there.
  Node* target = pos < leftLimit || (!leaf && pos == leftLimit) ? &left : &right;
  const int at = target == &left ? pos : pos - keep;
  target->InsertAt(at, number, reinterpret_cast<const uint8_t*>(key.data()), tag.keyLength);
  finish(*target, at);
  // Both halves must be on disk before the next AppendBlock, here or in the recursion, because it
  // takes the file's end as the free block.
  if (!WriteNode(tag, level.block, left) || !WriteNode(tag, rightBlock, right)) return false;
  std::string leftHigh, rightHigh;
  if (!HighestKey(tag, left, leftHigh) || !HighestKey(tag, right, rightHigh)) return false;
  if (d == 0) {
    // The root itself was split. The old block stays as the left half, and a new root with one key
    // and two children makes the tree one level higher. The caller writes the changed anchor.
    Node root;
    root.Clear();
    root.entryLength = tag.entryLength;
    root.InsertAt(0, level.block, reinterpret_cast<const uint8_t*>(leftHigh.data()), tag.keyLength);
    root.SetNumber(1, rightBlock);
    const uint32_t rootBlock = AppendBlock();
    if (!WriteNode(tag, rootBlock, root)) return false;
    mdx::Put32(tag.anchor + mdx::tag::kRoot, rootBlock);
    tag.headerDirty = true;
    return true;
  }
  // The parent takes one more entry and may split in turn, so a split can travel up to the root.
  return InsertAt(tag, path, d - 1, path[d - 1].pos, level.block, leftHigh, rightBlock, &rightHigh);
}

// Follows the pointer slot of each branch down to the rightmost leaf. An empty leaf yields a key
// of zero bytes, and the depth cap stops a looping link.
bool MdxIndex::HighestKey(const Tag& tag, const Node& node, std::string& key) {
  const Node* at = &node;
  Node scratch;
  for (int depth = 0; depth < mdx::kMaxDepth; ++depth) {
    const int n = at->Count();
    if (at->IsLeaf()) {
      if (n == 0) key.assign(size_t(tag.keyLength), '\0');
      else key.assign(reinterpret_cast<const char*>(at->Key(n - 1)), size_t(tag.keyLength));
      return true;
    }
    const uint32_t child = at->Number(n);
    Node next;
    if (!ReadNode(tag, child, next)) return false;
    scratch = next;
    at = &scratch;
  }
  return Fail(err::kCorruptedIndex, "Index tree too deep (a child link loops): " + NameFor(&tag) + " [GetNode]");
}

void MdxIndex::RaiseHigh(Tag& tag, Path& path, size_t d, const std::string& key) {
  for (;;) {
    Level& level = path[d];
    const int pos = level.pos;
    // In a pointer slot the child has no key in this branch; its bound stands in the nearest
    // ancestor where the path does not take the last slot. Were that key left below the new one, a
    // descent for the new key would pass this subtree by.
    if (pos < level.node.Count()) {
      if (tag.Compare(level.node.Key(pos), reinterpret_cast<const uint8_t*>(key.data()), tag.keyLength) < 0) {
        std::memcpy(level.node.Key(pos), key.data(), size_t(tag.keyLength));
        WriteNode(tag, level.block, level.node);
      }
      return;
    }
    if (d == 0) return;
    --d;
  }
}

bool MdxIndex::AddKey(Tag& tag, const std::string& key, int32_t recNo) {
  Path path;
  if (!Descend(tag, reinterpret_cast<const uint8_t*>(key.data()), tag.keyLength, path)) return false;
  if (tag.unique) {
    // The probe is a copy because StepNext moves it, while the insertion needs the path Descend
    // found. The step matters when the key belongs behind a leaf's end: an equal key may then open
    // the next leaf.
    Path probe = path;
    bool on = OnEntry(probe) || StepNext(tag, probe);
    if (on && tag.Compare(probe.back().node.Key(probe.back().pos), reinterpret_cast<const uint8_t*>(key.data()),
                          tag.keyLength) == 0)
      return true;  // the record gets no entry
  }
  // A new key goes before the entries equal to it. Zero and nullptr say that no child was split.
  if (!InsertAt(tag, path, path.size() - 1, path.back().pos, uint32_t(recNo), key, 0, nullptr)) return false;
  tag.anchor[mdx::tag::kForSatisfied] = 1;
  tag.headerDirty = true;
  return WriteAnchor(tag);
}

// ---- removal

bool MdxIndex::FindEntry(Tag& tag, const std::string& key, int32_t recNo, Path& path) {
  if (!Descend(tag, reinterpret_cast<const uint8_t*>(key.data()), tag.keyLength, path)) return false;
  // The descent may stop behind a leaf's last entry, and the first candidate is then in the next
  // leaf.
  if (!OnEntry(path) && !StepNext(tag, path)) return false;
  // Equal keys are few; the walk is bounded by the tag's entries.
  for (;;) {
    const Level& leaf = path.back();
    if (tag.Compare(leaf.node.Key(leaf.pos), reinterpret_cast<const uint8_t*>(key.data()), tag.keyLength) != 0)
      return false;
    if (int32_t(leaf.node.Number(leaf.pos)) == recNo) return true;
    if (!StepNext(tag, path)) return false;
  }
}

// Climbs like RaiseHigh but overwrites the key without comparing, since the subtree's highest key
// has fallen.
void MdxIndex::LowerHigh(Tag& tag, Path& path, size_t d, const std::string& key) {
  for (;;) {
    Level& level = path[d];
    if (level.pos < level.node.Count()) {
      std::memcpy(level.node.Key(level.pos), key.data(), size_t(tag.keyLength));
      WriteNode(tag, level.block, level.node);
      return;
    }
    if (d == 0) return;
    --d;
  }
}

// Takes the child at the level's position out of a branch once that child is empty. A branch
// losing its only child is emptied too, and the removal goes on one level up.
bool MdxIndex::RemoveChild(Tag& tag, Path& path, size_t d) {
  Level& level = path[d];
  Node& node = level.node;
  const int n = node.Count();
  if (level.pos < n) {
    node.RemoveAt(level.pos);
  } else if (n > 0) {
    // The rightmost child went: the previous entry becomes the pointer.
    std::memset(node.Key(n - 1), 0, size_t(tag.entryLength - 4));
    // With 3 keys the children fill slots 0 to 3. When the child in slot 3 goes, entry 2 loses its
    // key and, with the count at 2, becomes the pointer slot.
    node.SetCount(n - 1);
  } else {
    // The only child went.
    if (d == 0) {
      // No entry is left in the tree. The root block is kept and cleared, so the anchor's root
      // stays valid for the next AddKey.
      node.Clear();
      node.entryLength = tag.entryLength;
      tag.anchor[mdx::tag::kForSatisfied] = 0;
      tag.headerDirty = true;
      return WriteNode(tag, level.block, node);
    }
    node.Clear();
    if (!WriteNode(tag, level.block, node)) return false;
    return RemoveChild(tag, path, d - 1);
  }
  if (!WriteNode(tag, level.block, node)) return false;
  // The rightmost child held the subtree's highest key, so an ancestor's key must come down to the
  // new highest. Here n is still the count before the removal.
  if (level.pos >= n && n > 0 && d > 0) {
    std::string high;
    if (!HighestKey(tag, node, high)) return false;
    LowerHigh(tag, path, d - 1, high);
  }
  // A root with a single child is skipped by making that child the root; SoundRoot relies on this
  // when it reports a root branch without keys.
  if (d == 0 && node.Count() == 0 && !node.IsLeaf()) {
    mdx::Put32(tag.anchor + mdx::tag::kRoot, node.Number(0));
    tag.headerDirty = true;
  }
  return true;
}

bool MdxIndex::RemoveKey(Tag& tag, const std::string& key, int32_t recNo) {
  Path path;
  if (!FindEntry(tag, key, recNo, path)) {
    // FindEntry answers false both for a missing entry and for a read error, and just the error
    // code separates them. In a plain tag a missing entry gives false with no code set.
    if (engine_.ErrorCode() != 0) return false;
    return tag.unique || tag.forExpr;  // a duplicate or a record the FOR kept out
  }
  const size_t d = path.size() - 1;
  Level& leaf = path[d];
  const int n = leaf.node.Count();
  if (n > 1 || d == 0) {
    leaf.node.RemoveAt(leaf.pos);
    if (!WriteNode(tag, leaf.block, leaf.node)) return false;
    if (d == 0 && n == 1) {
      tag.anchor[mdx::tag::kForSatisfied] = 0;
      tag.headerDirty = true;
    } else if (leaf.pos == n - 1 && d > 0) {
      // The leaf lost its highest entry. Of 4 entries, with position 3 removed, Key(2) is now the
      // highest and goes to the ancestor that bounds this leaf.
      LowerHigh(tag, path, d - 1, std::string(reinterpret_cast<const char*>(leaf.node.Key(n - 2)), size_t(tag.keyLength)));
    }
  } else {
    // The last entry of a leaf below the root goes, so the leaf is unlinked from its parent.
    // Leaves are not merged, and AppendBlock does not use the freed block again.
    leaf.node.Clear();
    if (!WriteNode(tag, leaf.block, leaf.node)) return false;
    if (!RemoveChild(tag, path, d - 1)) return false;
  }
  return tag.headerDirty ? WriteAnchor(tag) : true;
}

// ---- the controlling cursor

Tag* MdxIndex::Controlling() { return order >= 1 && size_t(order) <= tags.size() ? tags[size_t(order - 1)].get() : nullptr; }

void MdxIndex::TakeEntry(const Path& path) {
  const Level& leaf = path.back();
  // Key and record number are copied out of the node, because Relocate needs them to find the
  // place again once the tree has changed. The path must stand on an entry.
  curKey.assign(reinterpret_cast<const char*>(leaf.node.Key(leaf.pos)), size_t(Controlling()->keyLength));
  curRec = int32_t(leaf.node.Number(leaf.pos));
  atBof = atEof = false;
  seen_ = changes_;
}

int32_t MdxIndex::First(bool last) {
  Tag* tag = Controlling();
  Table& t = engine_.Area()->table;
  CheckChanges();
  if (t.recordCount <= 0) engine_.RecCount();  // another program may have appended
  if (!tag || tag->Empty(t)) {
    atBof = atEof = true;
    // One past the last record stands for the end of the table; a failed descent below gives the
    // same answer.
    return t.recordCount + 1;
  }
  cursor.clear();
  if (!Edge(*tag, tag->Root(), cursor, last) || !OnEntry(cursor)) {
    cursor.clear();
    atBof = atEof = true;
    return t.recordCount + 1;
  }
  TakeEntry(cursor);
  found = true;
  return curRec;
}

// Brings the cursor back to (curKey, curRec) after the tree changed.
void MdxIndex::Relocate() {
  Tag* tag = Controlling();
  // While the counts agree, the nodes copied into the cursor are still current and no search is
  // needed.
  if (!tag || seen_ == changes_) return;
  Path path;
  if (FindEntry(*tag, curKey, curRec, path)) {
    // The entry itself is gone, so the cursor goes to the first entry not below the old key.
    cursor = std::move(path);
  } else if (engine_.ErrorCode() == 0 && Descend(*tag, reinterpret_cast<const uint8_t*>(curKey.data()),
                                                  tag->keyLength, path)) {
    cursor = std::move(path);
    if (!OnEntry(cursor)) StepNext(*tag, cursor);
  }
  seen_ = changes_;
}

int32_t MdxIndex::Step(bool forward) {
  Tag* tag = Controlling();
  Table& t = engine_.Area()->table;
  found = false;
  CheckChanges();
  if (t.recordCount <= 0) engine_.RecCount();
  if (!tag || tag->Empty(t)) {
    atBof = atEof = true;
    return t.recordCount + 1;
  }
  if (forward && atEof) return t.recordCount + 1;
  // One step back from the end of the table lands on the tag's last entry.
  if (!forward && atEof) return First(true);
  Relocate();
  if (cursor.empty()) {
    if (!forward) return First(false);
    atEof = true;
    return t.recordCount + 1;
  }
  const bool moved = forward ? StepNext(*tag, cursor) : StepPrior(*tag, cursor);
  if (!moved) {
    // A damaged link ends the walk with its error, not at the first key
    // (whose reading would clear the error).
    if (engine_.ErrorCode() != 0) {
      cursor.clear();
      atEof = true;
      return 0;
    }
    if (forward) {
      atEof = true;
      // The walk emptied the cursor at the end. Edge appends to the path it is given, so the
      // cursor is cleared before it is set on the last entry.
      Edge(*tag, tag->Root(), (cursor.clear(), cursor), true);
      return t.recordCount + 1;
    }
    atBof = true;
    First(false);
    // First clears atBof when it takes the entry, so the mark has to be set again after the call.
    atBof = true;
    return curRec;
  }
  TakeEntry(cursor);
  found = true;
  return curRec;
}

bool MdxIndex::SyncTo(int32_t recNo) {
  Tag* tag = Controlling();
  if (!tag) return false;
  Table& t = engine_.Area()->table;
  if (recNo > t.recordCount) engine_.RecCount();
  // The FOR condition and the key below are evaluated on the current record and not on recNo, so
  // the caller must already have moved the area to that record.
  if (recNo < 1 || recNo > t.recordCount || !ForHolds(*tag)) {
    atEof = true;
    cursor.clear();
    return false;
  }
  std::string key = MakeKey(*tag);
  Path path;
  if (!FindEntry(*tag, key, recNo, path)) {
    // A unique tag leaves out the duplicates: stand on the key's entry.
    if (engine_.ErrorCode() != 0) return false;
    // If records 3 and 7 share a key and a unique tag lists just 3, syncing to 7 puts the cursor
    // on the entry of 3; curRec is then 3 and the answer is still true.
    if (!Descend(*tag, reinterpret_cast<const uint8_t*>(key.data()), tag->keyLength, path)) return false;
    if (!OnEntry(path) && !StepNext(*tag, path)) {
      atEof = true;
      cursor.clear();
      return false;
    }
  }
  cursor = std::move(path);
  TakeEntry(cursor);
  return true;
}

}  // namespace dbase
