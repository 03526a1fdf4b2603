// Building index files: keys of every record sorted in memory and, for
// large tables, through runs in a temporary file merged back; the B-tree is
// then written bottom-up, one node per level at a time.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <queue>

#include "base/oem437.h"
#include "dbase/dbf4.h"
#include "dbase/engine.h"
#include "dbase/tzndxint.h"
#include "dbase/tzutils.h"

namespace dbase {

namespace {

// The number of entries sorted in memory at once. If 20000 records qualify, the scan writes two
// full runs (16378 entries) and the remaining 3622 become a third.
constexpr size_t kSortEntries = 8189;

// One index file being written.
struct Builder {
  Engine& engine;
  FileIo& file;
  // Points to MakeIndex's header buffer. Adding a tag changes it in memory only; MakeIndex writes
  // it to the file after the last tag.
  uint8_t* header;
  std::string name;
  const BuildProgress* progress = nullptr;
  int calls = 0;
  int width = 2;  // records (entries) per progress call

  void Start(int32_t records) {
    calls = 0;
    // A record is ticked once when read and an entry once when written, hence the factor 2. With
    // 1000 records and 50 steps the width is 40, so the scan and the write give 25 calls each. The
    // minimum of 2 keeps Tick from dividing by zero when there are fewer records than steps.
    if (progress && progress->steps > 0) width = std::max(2, int(2 * (records / progress->steps)));
  }
  void Tick(int64_t n) {
    if (progress && progress->step && calls < progress->steps && n % width == 0) ++calls, progress->step();
  }
  // Makes up the calls lost to rounding, to records left out by a FOR condition or to a small
  // table, so a finished tag reports its full number of steps.
  void Finish() {
    while (progress && progress->step && calls < progress->steps) ++calls, progress->step();
  }

  bool Fail(uint16_t code, const std::string& detail) {
    engine.SetError(code, detail);
    return false;
  }
  int64_t Size() {
    int64_t s = 0;
    file.Size(s);
    return s;
  }
};

// The sort entries of one tag: key bytes then the record number.
struct SortArea {
  const Tag& tag;
  // Entries have a fixed width, so the tag's keyLength must be final before the area is made. A
  // 12-byte numeric key gives 16-byte entries.
  size_t width;
  std::vector<uint8_t> bytes;
  size_t count = 0;
  SortArea(const Tag& t) : tag(t), width(size_t(t.keyLength) + 4) {}
  // Equal keys are ordered by record number. That makes the order definite although std::sort is
  // not stable, and it lets a unique tag keep the lowest record number of each key.
  bool Less(const uint8_t* a, const uint8_t* b) const {
    int c = tag.Compare(a, b, tag.keyLength);
    if (c != 0) return c < 0;
    return mdx::Get32(a + tag.keyLength) < mdx::Get32(b + tag.keyLength);
  }
  // Sorts indices, because the entry width is known only at run time, and then copies the entries
  // into place. The buffer ends up exactly count entries long: a full area keeps its size and can
  // be filled again, but a partly filled one shrinks, so it may be sorted only after the scan has
  // ended.
  void Sort() {
    std::vector<uint32_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = uint32_t(i);
    std::sort(order.begin(), order.end(),
              [&](uint32_t x, uint32_t y) { return Less(&bytes[x * width], &bytes[y * width]); });
    std::vector<uint8_t> sorted(count * width);
    for (size_t i = 0; i < count; ++i) std::memcpy(&sorted[i * width], &bytes[order[i] * width], width);
    bytes.swap(sorted);
  }
};

// Writes the sorted entries as the tag's B-tree; the root's block or 0.
class TreeWriter {
 public:
  TreeWriter(Builder& b, Tag& tag) : b_(b), tag_(tag) {
    // Nodes are numbered from the present end of the file, in units of 1024 bytes. Behind the
    // 2048-byte header the first node is number 2, which is block 4. Nothing else may be appended
    // to the file until Finish has returned.
    next_ = uint32_t(b.Size() / mdx::kNodeSize);
    // Node references stay valid while levels are added.
    levels_.reserve(mdx::kMaxDepth);
    levels_.resize(1);
    Fresh(levels_[0]);
  }

  // Takes entries in sorted order. Only the rightmost node of each level is kept in memory; it is
  // written once it is full and its successor is needed.
  bool Add(const uint8_t* key, uint32_t recNo) {
    // Comparing with the last key kept is enough, since equal keys arrive next to each other. A
    // duplicate is skipped and counts as success.
    if (tag_.unique && havePrevious_ && tag_.Compare(previous_.data(), key, tag_.keyLength) == 0) return true;
    previous_.assign(key, key + tag_.keyLength);
    havePrevious_ = true;
    mdx::Node& leaf = levels_[0];
    // A full leaf is written only when another entry arrives, so the last leaf stays for Finish
    // and is empty only if the tag has no entries.
    if (leaf.Count() == tag_.maxKeys) {
      std::string lastKey(reinterpret_cast<const char*>(leaf.Key(leaf.Count() - 1)), size_t(tag_.keyLength));
      uint32_t block;
      if (!Write(leaf, block)) return false;
      // Hands the written block to the level above, with the highest key below it. With 12-byte
      // keys maxKeys is 63, so a branch takes 62 children with keys. The 63rd child goes into the
      // keyless last slot, the branch is written, and its own block climbs one level further with
      // the same lastKey, which is now the highest key below that whole branch.
      for (size_t level = 1;; ++level) {
        if (levels_.size() <= level) {
          // This limit also keeps emplace_back within the reserved capacity; growing past it would
          // leave the reference to the leaf dangling.
          if (level >= size_t(mdx::kMaxDepth)) return b_.Fail(err::kCorruptedIndex, " [MakeIndex]");
          levels_.emplace_back();
          Fresh(levels_.back());
        }
        mdx::Node& up = levels_[level];
        up.SetNumber(up.Count(), block);
        // One entry short of full, as maintenance keeps branches (tzndx.cpp).
        if (up.Count() == tag_.maxKeys - 1) {
          if (!Write(up, block)) return false;
          Fresh(up);
          continue;
        }
        std::memcpy(up.Key(up.Count()), lastKey.data(), lastKey.size());
        up.SetCount(up.Count() + 1);
        break;
      }
      Fresh(leaf);
    }
    // The number in the slot after the last key stays 0 from Fresh, and that 0 is what marks the
    // node as a leaf.
    const int n = leaf.Count();
    leaf.SetNumber(n, recNo);
    std::memcpy(leaf.Key(n), key, size_t(tag_.keyLength));
    leaf.SetCount(n + 1);
    return true;
  }

  // Closes the levels from the leaf upwards, putting each written block into the open last slot of
  // its parent. The last block written is the root. Without entries, a single empty leaf is the
  // root.
  bool Finish(uint32_t& root) {
    uint32_t block;
    if (!Write(levels_[0], block)) return false;
    for (size_t level = 1; level < levels_.size(); ++level) {
      mdx::Node& up = levels_[level];
      // A level whose last node got no key still gets that node, holding
      // only the pointer: the format allows leaves at different depths, but
      // the Free Pascal dataset then drops or repeats records.
      if (up.Count() == 0 && level + 1 == levels_.size()) continue;
      up.SetNumber(up.Count(), block);
      if (!Write(up, block)) return false;
    }
    root = block;
    // The buffered nodes must reach the file here, because AddIndexTag derives the tag header's
    // block from the file size.
    return FlushOut();
  }

 private:
  // Clearing provides the zero padding behind keys and the zero last pointer of a leaf. The entry
  // length is not part of the node's bytes and must be set before any entry is addressed.
  void Fresh(mdx::Node& n) {
    n.Clear();
    n.entryLength = tag_.entryLength;
  }
  bool Write(const mdx::Node& n, uint32_t& block) {
    // A node covers two 512-byte blocks, so its block number is twice its node number.
    block = next_++ * 2;
    out_.append(reinterpret_cast<const char*>(n.bytes), mdx::kNodeSize);
    return out_.size() < 65536 || FlushOut();
  }
  bool FlushOut() {
    if (out_.empty()) return true;
    // next_ already counts the buffered nodes, so the buffer begins that many nodes earlier. For
    // the first tag, 64 nodes bring next_ from 2 to 66, and the write goes to node 2, offset 2048.
    const int64_t at = int64_t(next_ - out_.size() / mdx::kNodeSize) * mdx::kNodeSize;
    uint16_t code = b_.file.WriteAt(at, out_.data(), out_.size());
    out_.clear();
    if (code != 0) return b_.Fail(code, " [MakeIndex]");
    return true;
  }

  Builder& b_;
  Tag& tag_;
  uint32_t next_;
  std::vector<mdx::Node> levels_;
  std::string out_;
  std::vector<uint8_t> previous_;
  bool havePrevious_ = false;
};

// Runs of sorted entries in a temporary file, merged back in order.
class Runs {
 public:
  explicit Runs(Engine& engine) : engine_(engine) {}
  // Removes the temporary file however AddIndexTag is left. The file is closed before it is
  // removed.
  ~Runs() {
    if (!file_) return;
    file_.reset();
    RemoveFile(path_);
  }
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;

  // The area must be sorted already. The file is created with the first run, so a table that fits
  // in memory needs none.
  bool Write(const SortArea& area) {
    if (!file_) {
      file_ = engine_.CreateUniqueFile(path_);
      if (!file_) return false;
    }
    // Starts are byte offsets, while counts are numbers of entries.
    starts_.push_back(end_);
    counts_.push_back(area.count);
    const size_t bytes = area.count * area.width;
    if (uint16_t code = file_->WriteAt(end_, area.bytes.data(), bytes)) {
      engine_.SetError(code, " [MakeIndex]");
      return false;
    }
    end_ += int64_t(bytes);
    return true;
  }
  bool Any() const { return file_ != nullptr; }

  // Merges the runs by taking the smallest current entry among them each time. The area supplies
  // only the entry width and the comparison; its own entries are not read, so they must have been
  // written as a run before.
  template <typename Sink>
  bool Merge(const SortArea& area, Sink&& sink) {
    struct Cursor {
      int64_t start;
      size_t left;
      std::vector<uint8_t> buf;
      size_t pos = 0, have = 0;
    };
    const size_t width = area.width;
    std::vector<Cursor> cursors(starts_.size());
    // The runs share about 64 KB of buffer equally. With 16-byte entries and 10 runs each gets
    // 4094 / 10 = 409 entries. At least one entry is read per run, however many runs there are.
    const size_t share = std::max<size_t>(1, 65512 / width / std::max<size_t>(1, starts_.size()));
    // Loads the next part of a run. Callers make sure that entries are left, and a short read
    // counts as a disk error.
    auto fill = [&](Cursor& c) -> bool {
      size_t take = std::min(share, c.left);
      c.buf.resize(take * width);
      size_t got = 0;
      if (file_->ReadAt(c.start, c.buf.data(), c.buf.size(), got) != 0 || got != c.buf.size()) {
        engine_.SetError(err::kDiskRead, " [MakeIndex]");
        return false;
      }
      c.start += int64_t(take * width);
      c.left -= take;
      c.pos = 0;
      c.have = take;
      return true;
    };
    // priority_queue keeps the largest element on top, so the operands are swapped to bring the
    // smallest entry there. The comparison reads the cursors' current positions, so a cursor may
    // advance only while its index is out of the heap.
    auto greater = [&](size_t x, size_t y) {
      return area.Less(&cursors[y].buf[cursors[y].pos * width], &cursors[x].buf[cursors[x].pos * width]);
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(greater)> heap(greater);
    for (size_t i = 0; i < cursors.size(); ++i) {
      cursors[i].start = starts_[i];
      cursors[i].left = counts_[i];
      if (cursors[i].left == 0) continue;
      if (!fill(cursors[i])) return false;
      heap.push(i);
    }
    while (!heap.empty()) {
      size_t i = heap.top();
      heap.pop();
      Cursor& c = cursors[i];
      const uint8_t* e = &c.buf[c.pos * width];
      // The entry lies in the cursor's buffer, so the sink must be done with it before fill
      // overwrites that buffer.
      if (!sink(e, mdx::Get32(e + area.tag.keyLength))) return false;
      if (++c.pos == c.have) {
        // A run that is used up is not pushed again, and the merge ends when the heap is empty.
        if (c.left == 0) continue;
        if (!fill(c)) return false;
      }
      heap.push(i);
    }
    return true;
  }

 private:
  Engine& engine_;
  std::string path_;
  std::unique_ptr<FileIo> file_;
  int64_t end_ = 0;
  std::vector<int64_t> starts_;
  std::vector<size_t> counts_;
};

// Links the entries into a binary tree by name, in order of their numbers. For the names B, A, C
// entry 1 is the top, entry 2 becomes its left child and entry 3 its right child. Old links are
// cleared first, since they may refer to entries that have moved.
void RebuildNameTree(uint8_t* header) {
  const int count = header[28];
  uint8_t* table = header + mdx::kTagTable;
  for (int k = 0; k <= count; ++k) {
    uint8_t* e = table + mdx::kTagEntrySize * k;
    e[16] = e[17] = e[18] = 0;
  }
  if (count == 0) return;
  table[17] = 1;
  for (int k = 2; k <= count; ++k) {
    uint8_t* e = table + mdx::kTagEntrySize * k;
    int at = 1;
    // The count bounds the walk by the number of table entries, so it ends even if links were to
    // form a loop.
    for (int guard = 0; guard < mdx::kMaxTags + 1; ++guard) {
      uint8_t* node = table + mdx::kTagEntrySize * at;
      const int link = std::memcmp(e + 4, node + 4, 11) < 0 ? 16 : 17;
      if (node[link] == 0) {
        node[link] = uint8_t(k);
        e[18] = uint8_t(at);
        break;
      }
      at = node[link];
    }
  }
}

bool AddTagEntry(uint8_t* header, const std::string& name, uint32_t block, char type) {
  uint8_t* table = header + mdx::kTagTable;
  std::string upper = UpperCaseText(name).substr(0, 10);
  for (int k = 1; k <= header[28];) {
    uint8_t* e = table + mdx::kTagEntrySize * k;
    if (std::memcmp(e + 4, upper.data(), upper.size()) == 0) {
      // The last entry fills the gap, which keeps entries 1 to count contiguous. k does not
      // advance, so the moved entry is tested next.
      std::memcpy(e, table + mdx::kTagEntrySize * header[28], mdx::kTagEntrySize);
      std::memset(table + mdx::kTagEntrySize * header[28], 0, mdx::kTagEntrySize);
      --header[28];
      continue;
    }
    ++k;
  }
  // Entry 0 is the head of the tree, so 47 of the 48 entries can hold tags. Entry 47 ends exactly
  // at the end of the 2048-byte header.
  if (header[28] >= mdx::kMaxTags) return false;
  const int k = ++header[28];
  uint8_t* e = table + mdx::kTagEntrySize * k;
  // Zeroing the entry also terminates the name, which fills at most 10 of its 11 bytes.
  std::memset(e, 0, mdx::kTagEntrySize);
  mdx::Put32(e, block);
  std::memcpy(e + 4, upper.data(), upper.size());
  e[19] = 2;
  e[20] = uint8_t(type);
  RebuildNameTree(header);
  return true;
}

// Checks the definition, fills the tag header, collects and sorts the keys, writes the tree and
// appends the tag header behind it. A failure may leave nodes in the file, which is acceptable
// only because MakeIndex then discards the whole file.
bool AddIndexTag(Builder& b, const TagDefinition& def) {
  Engine& engine = b.engine;
  WorkArea& a = *engine.Area();
  Table& t = a.table;
  const std::string end = " [AddIndexTag()]";
  const std::string forText = RTrim(def.forExpr);
  // The key's own checks first: empty (359), longer than 220 characters
  // (360), logical or memo (361), or the compile error.
  if (uint16_t code = CheckExpression(engine, def.keyExpr, true); code != 0)
    return b.Fail(code, "Invalid key expression for " + def.name + end);
  if (!forText.empty()) {
    uint16_t code = CheckExpression(engine, forText, false);
    if (code != 0) return b.Fail(code, "Invalid FOR expression for " + def.name + end);
  }
  if (forText.size() > size_t(mdx::kMaxExpression))
    return b.Fail(expr::kKeyTooLong, "FOR expression longer than 220 characters" + end);
  if (Trim(def.name).empty() || def.name.size() > 10) return b.Fail(err::kInvalidParameter, "Invalid tag name" + end);
  Tag tag;
  tag.name = UpperCaseText(Trim(def.name));
  tag.keyExpr = AssignExpr(engine, def.keyExpr);
  if (!tag.keyExpr) return false;
  tag.type = tag.keyExpr->resultType;
  if (tag.type != 'C' && tag.type != 'N' && tag.type != 'D') return b.Fail(254, "Wrong parser return type" + end);
  if (!forText.empty()) tag.forExpr = AssignExpr(engine, forText);
  tag.descending = def.descending;
  tag.unique = def.unique;
  if (tag.type == 'C') {
    // A character key gets the length its expression yields for the record now in the buffer. Keys
    // of other records are cut or padded to that length.
    const Value& v = Evaluate(engine, *tag.keyExpr);
    tag.keyLength = int(v.text.size());
  } else {
    tag.keyLength = tag.type == 'N' ? mdx::kNumericKeyLength : mdx::kDateKeyLength;
  }
  if (tag.keyLength < 1 || tag.keyLength > mdx::kMaxKeyLength)
    return b.Fail(err::kInvalidSize, "Incorrect key length: Must be 1 to 100." + end);
  // A 10-byte key is rounded up to 12 and gets 4 bytes for the number, so an entry has 16 bytes
  // and a node holds 1012 / 16 = 63 keys.
  tag.entryLength = mdx::EntryLengthOf(tag.keyLength);
  tag.maxKeys = mdx::MaxKeysOf(tag.entryLength);
  uint8_t* h = tag.anchor;
  h[mdx::tag::kFlags] = uint8_t(mdx::tag::kFlagBase | (tag.descending ? mdx::tag::kFlagDescending : 0) |
                                (tag.unique ? mdx::tag::kFlagUnique : 0));
  h[mdx::tag::kKeyType] = uint8_t(tag.type);
  mdx::Put16(h + mdx::tag::kKeyLength, uint32_t(tag.keyLength));
  mdx::Put16(h + mdx::tag::kMaxKeys, uint32_t(tag.maxKeys));
  mdx::Put16(h + mdx::tag::kDateFlag, tag.type == 'D' ? 1 : 0);
  mdx::Put16(h + mdx::tag::kEntryLength, uint32_t(tag.entryLength));
  h[mdx::tag::kUnique] = tag.unique ? 1 : 0;
  // The anchor starts zeroed, so an expression of up to 220 characters is terminated within its
  // 221-byte field.
  std::memcpy(h + mdx::tag::kKeyExpr, def.keyExpr.data(), def.keyExpr.size());
  if (!forText.empty()) {
    h[mdx::tag::kHasFor] = 1;
    std::memcpy(h + mdx::tag::kForExpr, forText.data(), forText.size());
  }

  // Room for the sort runs and the nodes.
  {
    double needed = double(t.recordCount) * (tag.keyLength + 4) + 1024;
    for (int64_t n = t.recordCount; n > 0; n /= tag.maxKeys) needed += double(n) * 1024;
    int64_t available = 0;
    // If the free space cannot be determined, the build goes on without this check.
    if (Files().FreeSpace(FSplit(b.name).dir, available) == 0 && double(available) / 1024 < needed / 1024)
      return b.Fail(227, "Available disk space: " + std::to_string(available / 1024) + " KBytes;" +
                             "needed: " + std::to_string(int64_t(needed / 1024)) + " KBytes [MakeIndex]");
  }
  // Keys of every record (deleted ones too), sorted.
  const std::vector<char> savedRecord = t.record;
  const int32_t savedRecNo = t.recNo;
  SortArea area(tag);
  area.bytes.resize(kSortEntries * area.width);
  Runs runs(engine);
  bool ok = true;
  b.Start(t.recordCount);
  for (int32_t r = 1; r <= t.recordCount && ok; ++r) {
    b.Tick(r);
    if (!GetDbfRecord(engine, t, r, true)) {
      ok = false;
      break;
    }
    t.recNo = r;
    if (tag.forExpr && !Evaluate(engine, *tag.forExpr).logical) continue;
    // Also set for a tag without a FOR condition as soon as one record is read.
    tag.anchor[mdx::tag::kForSatisfied] = 1;
    const Value& v = Evaluate(engine, *tag.keyExpr);
    uint8_t* e = &area.bytes[area.count * area.width];
    std::string key;
    if (tag.type == 'C') {
      // The conversion comes before sorting, so the order is that of the bytes stored in the file.
      key = t.oem ? base::AnsiToOem(v.text) : v.text;
      key.resize(size_t(tag.keyLength), ' ');
    } else if (tag.type == 'N') {
      key = mdx::NumericKeyOf(v.number, tag.keyExpr->decimals);
    } else {
      key = mdx::DateKeyOf(v.number);
    }
    std::memcpy(e, key.data(), size_t(tag.keyLength));
    mdx::Put32(e + tag.keyLength, uint32_t(r));
    // A full area becomes a sorted run and is filled again from the start. A failed write ends the
    // loop through ok.
    if (++area.count == kSortEntries) {
      area.Sort();
      ok = runs.Write(area);
      area.count = 0;
    }
  }
  // Reading the records replaced the current one. It is put back before ok is tested, so a failed
  // scan restores it too.
  t.record = savedRecord;
  t.recNo = savedRecNo;
  if (!ok) return false;
  area.Sort();
  TreeWriter writer(b, tag);
  int64_t written = 0;
  auto add = [&](const uint8_t* e, uint32_t rec) {
    b.Tick(++written);
    return writer.Add(e, rec);
  };
  // Once there are runs on disk, the rest is written as one more run so that Merge sees all
  // entries. Otherwise the sorted area goes straight into the tree.
  if (runs.Any()) {
    if (area.count > 0 && !runs.Write(area)) return false;
    area.count = 0;
    if (!runs.Merge(area, add)) return false;
  } else {
    for (size_t i = 0; i < area.count; ++i) {
      const uint8_t* e = &area.bytes[i * area.width];
      if (!add(e, mdx::Get32(e + tag.keyLength))) return false;
    }
  }
  uint32_t root = 0;
  if (!writer.Finish(root) || root == 0) return false;
  b.Finish();
  mdx::Put32(tag.anchor + mdx::tag::kRoot, root);
  // The nodes are in the file by now, so its size gives the block right behind them for the tag
  // header.
  const uint32_t block = uint32_t(b.Size() / mdx::kBlock);
  if (!AddTagEntry(b.header, tag.name, block, tag.type))
    return b.Fail(err::kInvalidParameter, "More than 47 tags in " + b.name + end);
  // The anchor has 983 bytes but a full 1024 are written. This keeps the file a multiple of the
  // node size, which the next tag's TreeWriter relies on.
  uint8_t full[mdx::kNodeSize] = {};
  std::memcpy(full, tag.anchor, sizeof tag.anchor);
  uint16_t code = b.file.WriteAt(int64_t(block) * mdx::kBlock, full, sizeof full);
  if (code != 0) return b.Fail(code, " [MakeIndex]");
  return true;
}

void FreshHeader(Engine& engine, uint8_t* h, const std::string& tablePath) {
  std::memset(h, 0, mdx::kHeaderSize);
  TodayInfo today = TodayParts(engine.GetClock());
  h[0] = 2;
  h[1] = uint8_t(today.year - 1900), h[2] = uint8_t(today.month), h[3] = uint8_t(today.day);
  // At most 15 characters, which leaves a terminating zero in the 16-byte field.
  std::string base = FSplit(tablePath).name.substr(0, 15);
  std::memcpy(h + 4, base.data(), base.size());
  mdx::Put16(h + 20, 2);
  mdx::Put16(h + 22, mdx::kNodeSize);
  h[24] = 1;
  h[25] = 48;
  mdx::Put16(h + 26, mdx::kTagEntrySize);
  h[44] = h[1], h[45] = h[2], h[46] = h[3];
}

}  // namespace

bool MakeIndex(Engine& engine, const std::string& given, const std::vector<TagDefinition>& tags,
               const BuildProgress* progress) {
  if (engine.CheckInUse("MakeIndex")) return false;
  WorkArea& a = *engine.Area();
  const std::string name = ResolveIndexName(engine, given);
  CloseIndexes(engine);
  // Nobody else may use the index while it is built anew: a shared table
  // is reopened exclusively for the build.
  bool reopened = false;
  if (!a.exclusive) {
    if (engine.ReopenTable(true) != 0) {
      engine.SetError(225, a.table.fileName + " MakeIndex(" + name + ")");
      return false;
    }
    reopened = true;
  }
  // The index is built under a name of its own and takes the index's name
  // only once every tag is in: a build that fails leaves the table, its
  // production-index flag and the index it had as they were.
  const std::string building = name + ".tmp";
  uint16_t code = 0;
  std::unique_ptr<FileIo> file = CreateRawFile(building, code);
  // Common exit for failures. A code of 0 means that the error has been set already, as after
  // AddIndexTag. The file is closed before it is removed, and a table that was shared is reopened
  // that way.
  auto abandon = [&](uint16_t failure, const std::string& detail) {
    if (failure != 0) engine.SetError(failure, detail);
    file.reset();
    RemoveFile(building);
    if (reopened) engine.ReopenTable(false);
    return false;
  };
  if (!file) return abandon(code, "Unable to create index: " + name + " [MakeIndex]");
  uint8_t header[mdx::kHeaderSize];
  FreshHeader(engine, header, a.table.fileName);
  // This first header reserves the space, so that the first tag's nodes start behind it. It is
  // written again once the tag table is filled.
  if ((code = file->WriteAt(0, header, sizeof header)) != 0) return abandon(code, " [MakeIndex]");
  Builder b{engine, *file, header, name, progress};
  for (const auto& def : tags) {
    // An empty name ends the list; definitions after it are ignored.
    if (def.name.empty()) break;
    if (!AddIndexTag(b, def)) return abandon(0, "");
  }
  // Other programs take the block counter for the next free block: it
  // holds the blocks the file has.
  mdx::Put32(header + 32, uint32_t((b.Size() + mdx::kBlock - 1) / mdx::kBlock));
  // The finished header is written and flushed before the rename, so the index's name never passes
  // to a file without its tag table.
  if ((code = file->WriteAt(0, header, sizeof header)) != 0 || (code = file->Flush()) != 0)
    return abandon(code, " [MakeIndex]");
  file.reset();
  if ((code = RenameFile(building, name)) != 0)
    return abandon(code, "Unable to replace index: " + name + " [MakeIndex]");
  a.table.prolog[28] = 1;
  // Only an unchanged table is marked, so any other state it already has is kept.
  if (a.table.state == HeaderState::kUnchanged) a.table.state = HeaderState::kRewritten;
  if (reopened) {
    // The header keeps its production flag through the reopen.
    FlushDbf(engine, a.table);
    if ((code = engine.ReopenTable(false)) != 0) {
      engine.SetError(code, "Cannot_Reopen_Database_Sharable MakeIndex(" + name + ")");
      return false;
    }
  }
  return SetIndexTo(engine, name);
}

bool Reindex(Engine& engine) {
  if (engine.CheckInUse("Reindex")) return false;
  WorkArea& a = *engine.Area();
  if (!a.index) {
    engine.SetError(221, "Index not open. (DBF=" + a.table.fileName + ") [Reindex]");
    return false;
  }
  // The definitions, the controlling tag's name and the path are copied out first, because
  // MakeIndex closes the index they come from.
  std::vector<TagDefinition> defs;
  for (auto& tag : a.index->tags) {
    TagDefinition d;
    d.name = tag->name;
    d.keyExpr = std::string(reinterpret_cast<const char*>(tag->anchor + mdx::tag::kKeyExpr),
                            strnlen(reinterpret_cast<const char*>(tag->anchor + mdx::tag::kKeyExpr), mdx::kMaxExpression));
    if (tag->anchor[mdx::tag::kHasFor])
      d.forExpr = std::string(reinterpret_cast<const char*>(tag->anchor + mdx::tag::kForExpr),
                              strnlen(reinterpret_cast<const char*>(tag->anchor + mdx::tag::kForExpr), mdx::kMaxExpression));
    d.descending = tag->anchor[mdx::tag::kFlags] & mdx::tag::kFlagDescending;
    d.unique = tag->unique;
    defs.push_back(d);
  }
  const std::string controlling = a.index->Controlling() ? a.index->Controlling()->name : "";
  const std::string name = a.index->FilePath();
  if (!MakeIndex(engine, name, defs)) return false;
  // The controlling tag is found again by name; if there was none, the natural order is restored.
  return controlling.empty() ? SetOrderTo(engine, 0) : SetOrderToTag(engine, controlling);
}

// Returns two strings per tag: name, descending, unique and key joined by commas, then the FOR
// condition or an empty string. A descending, non-unique tag CITY on UPPER(CITY) gives
// "CITY,T,F,UPPER(CITY)" and "". If the file cannot be opened or its header is short, the list is
// empty.
std::vector<std::string> ListTags(Engine& engine, const std::string& given) {
  std::vector<std::string> out;
  if (!engine.Area()) return out;
  const std::string name = ResolveIndexName(engine, given);
  uint16_t code = 0;
  auto file = OpenRawFile(name, openmode::kRead | openmode::kDenyNone, code);
  if (!file) return out;
  uint8_t header[mdx::kHeaderSize];
  size_t got = 0;
  if (file->ReadAt(0, header, sizeof header, got) != 0 || got < sizeof header) return out;
  // The count comes from the file, so it is limited to keep the entries inside the header buffer.
  const int count = std::min<int>(header[28], mdx::kMaxTags);
  for (int k = 1; k <= count; ++k) {
    const uint8_t* e = header + mdx::kTagTable + mdx::kTagEntrySize * k;
    uint8_t anchor[mdx::kAnchorSize];
    // A tag whose header cannot be read in full is left out, and the others are still listed.
    if (file->ReadAt(int64_t(mdx::Get32(e)) * mdx::kBlock, anchor, sizeof anchor, got) != 0 || got < sizeof anchor)
      continue;
    std::string tagName = Trim(std::string(reinterpret_cast<const char*>(e + 4), strnlen(reinterpret_cast<const char*>(e + 4), 11)));
    std::string key = Trim(std::string(reinterpret_cast<const char*>(anchor + mdx::tag::kKeyExpr),
                                       strnlen(reinterpret_cast<const char*>(anchor + mdx::tag::kKeyExpr), 221)));
    if (tagName.empty() || key.empty()) continue;
    std::string forText = anchor[mdx::tag::kHasFor]
                              ? Trim(std::string(reinterpret_cast<const char*>(anchor + mdx::tag::kForExpr),
                                                 strnlen(reinterpret_cast<const char*>(anchor + mdx::tag::kForExpr), 221)))
                              : "";
    const uint8_t flags = anchor[mdx::tag::kFlags];
    out.push_back(tagName.substr(0, 20) + ((flags & mdx::tag::kFlagDescending) ? ",T," : ",F,") +
                  (anchor[mdx::tag::kUnique] ? "T," : "F,") + key);
    out.push_back(forText);
  }
  return out;
}

}  // namespace dbase
