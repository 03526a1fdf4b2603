// Opening an index, order selection, seek, the checks and the hooks the
// work-area commands call.
#include <algorithm>
#include <cstring>
#include <set>

#include "base/oem437.h"
#include "dbase/dbf4.h"
#include "dbase/engine.h"
#include "dbase/tzndxint.h"
#include "dbase/tzutils.h"

namespace dbase {
namespace {

// The area owns the index, so the pointer is only borrowed and goes stale once CloseIndexes runs.
// Null means that no area is selected or that the area has no index.
MdxIndex* IndexOf(Engine& engine) {
  WorkArea* a = engine.Area();
  return a ? a->index.get() : nullptr;
}

std::string CString(const uint8_t* p, size_t max) {
  // Stops at the first zero byte or after `max` bytes, so a name that fills its whole field needs
  // no terminator.
  size_t n = 0;
  while (n < max && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// The table with all fields blank, for the key of "the record after the last".
struct BlankRecord {
  Table& t;
  std::vector<char> saved;
  int32_t count;
  // Works on the live table, because key expressions are evaluated against its record buffer. An
  // empty table counts as one record meanwhile; a count above zero stays as it is.
  explicit BlankRecord(Table& table) : t(table), saved(table.record), count(table.recordCount) {
    std::fill(t.record.begin(), t.record.end(), ' ');
    t.recordCount = std::max(t.recordCount, 1);
  }
  // Restoring here covers each way out of the caller's scope, including the early failure return
  // in OpenTag.
  ~BlankRecord() {
    t.record = saved;
    t.recordCount = count;
  }
};

// The record number becomes one past the last, so 11 in a table of 10 records. Both end flags are
// set; Skip clears atBegin again when it ran off the end going forward.
void GoEnd(Engine& engine) {
  Table& t = engine.Area()->table;
  engine.ClearRecord();
  t.recNo = t.recordCount + 1;
  t.atBegin = t.atEnd = true;
}

// The record a move in tag order stands on, if it stands on one. The end of
// the tag is no record, also when records were appended since; a record
// the index names may have been appended by another program since this one
// read the record count, so the count is read again before it is doubted.
bool OnRecord(Engine& engine, const MdxIndex& idx, int32_t rec) {
  if (idx.atEof || rec < 1) return false;
  Table& t = engine.Area()->table;
  if (rec > t.recordCount) engine.RecCount();
  return rec <= t.recordCount;
}

// Reads record `n` and tells whether it is visible.
bool Visit(Engine& engine, int32_t n) {
  // False means either a failed read or a hidden record. Skip tells the two apart by looking at
  // ErrorCode afterwards.
  engine.Go(n);
  return engine.ErrorCode() == 0 && engine.IsVisible();
}

}  // namespace

// A blank name stands for the MDX beside the table, and a name without an extension gets one. A
// name with no '/', '\' or ':' is taken from the table's directory: "sales.mdx" for the table
// "/data/cust.dbf" becomes "/data/sales.mdx".
std::string ResolveIndexName(Engine& engine, const std::string& given) {
  const std::string table = engine.Area()->table.fileName;
  std::string name = Trim(given);
  if (name.empty()) return FindSibling(table, "MDX");
  if (FSplit(name).ext.empty()) name = FindSibling(name, "MDX");
  if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
      name.find(':') == std::string::npos)
    name = FSplit(table).dir + name;
  return name;
}

// Needs header_ to be loaded and the index's table to be in the selected area. The tag joins
// `tags` only after the last check, so a failure adds nothing, and since Open calls this for 1, 2,
// 3 and so on, tag n sits at tags[n - 1].
bool MdxIndex::OpenTag(int number) {
  const uint8_t* entry = header_ + mdx::kTagTable + mdx::kTagEntrySize * number;
  auto tag = std::make_unique<Tag>();
  tag->number = number;
  tag->headerBlock = mdx::Get32(entry);
  tag->name = CString(entry + 4, 11);
  size_t got = 0;
  // A short read counts as corruption just like a failed one, since the fields below are taken
  // from the whole anchor.
  if (tag->headerBlock < 4 ||
      file_->ReadAt(int64_t(tag->headerBlock) * mdx::kBlock, tag->anchor, mdx::kAnchorSize, got) != 0 ||
      got < size_t(mdx::kAnchorSize))
    return Fail(err::kCorruptedIndex, "");
  const uint8_t* a = tag->anchor;
  tag->keyLength = mdx::Get16(a + mdx::tag::kKeyLength);
  if (tag->keyLength < 1 || tag->keyLength > mdx::kMaxKeyLength) return Fail(err::kInvalidSize, "");
  tag->entryLength = mdx::Get16(a + mdx::tag::kEntryLength);
  // An entry must hold the key and four more bytes. With a key length of 10, a stored entry length
  // of 12 is below 14, so the length is computed from the key length instead.
  if (tag->entryLength < tag->keyLength + 4 || tag->entryLength > 1012) tag->entryLength = mdx::EntryLengthOf(tag->keyLength);
  const int stored = mdx::Get16(a + mdx::tag::kMaxKeys);
  tag->maxKeys = mdx::MaxKeysOf(tag->entryLength);
  // The stored maximum is used only where it lowers the computed one. Zero or a larger number
  // leaves the limit that follows from the entry length.
  if (stored >= 1 && stored < tag->maxKeys) tag->maxKeys = stored;
  tag->descending = a[mdx::tag::kFlags] & mdx::tag::kFlagDescending;
  tag->unique = a[mdx::tag::kUnique] || (a[mdx::tag::kFlags] & mdx::tag::kFlagUnique);
  // Expressions longer than the stored limit have no terminator in time.
  const uint8_t* keyText = a + mdx::tag::kKeyExpr;
  if (std::find(keyText, keyText + mdx::kMaxExpression + 1, 0) == keyText + mdx::kMaxExpression + 1)
    return Fail(err::kCorruptedIndex, "");
  // Errors are kept from being dispatched while the stored expressions compile, because Open
  // reports a failure itself with the file's name. The former setting must come back on both
  // outcomes.
  const bool saved = engine_.SetDispatchErrors(false);
  tag->keyExpr = AssignExpr(engine_, NormalizeStoredExpression(CString(keyText, mdx::kMaxExpression)));
  std::string forText = a[mdx::tag::kHasFor] ? CString(a + mdx::tag::kForExpr, mdx::kMaxExpression) : "";
  // A FOR text of blanks counts as no condition. One that does not compile, or whose result is not
  // logical, also drops the key expression, so the single test below catches every compile
  // failure.
  if (tag->keyExpr && !Trim(forText).empty()) {
    tag->forExpr = AssignExpr(engine_, NormalizeStoredExpression(forText));
    if (tag->forExpr && tag->forExpr->resultType != 'L') tag->forExpr.reset(), tag->keyExpr.reset();
    else if (!tag->forExpr) tag->keyExpr.reset();
  }
  engine_.SetDispatchErrors(saved);
  if (!tag->keyExpr) {
    // Clears what the compiler left behind, so that the failure set next is the one Open reads.
    engine_.SetErrorCode(0);
    engine_.TakeErrorDetail();
    return Fail(err::kCorruptedIndex, "");
  }
  tag->type = tag->keyExpr->resultType;
  if (tag->type != 'C' && tag->type != 'N' && tag->type != 'D') return Fail(err::kCorruptedIndex, "");
  // Numeric and date keys have one fixed width each, so any other stored length cannot belong to
  // this key type.
  if ((tag->type == 'N' && tag->keyLength != mdx::kNumericKeyLength) ||
      (tag->type == 'D' && tag->keyLength != mdx::kDateKeyLength))
    return Fail(err::kInvalidSize, "");
  if (tag->type == 'C') {
    // The length of a character key is proved by evaluating the expression on a blank record. If
    // the file says 10 and the result has 12 characters, the tag is refused, since the tree's
    // entries would not match the keys made later.
    BlankRecord blank(engine_.Area()->table);
    std::string text = Evaluate(engine_, *tag->keyExpr).text;
    if (int(text.size()) != tag->keyLength) return Fail(err::kInvalidSize, "");
  }
  tags.push_back(std::move(tag));
  return true;
}

// All or nothing: a failure at any tag drops the tags already loaded and closes the file. On
// success the first tag becomes the controlling order, or order 0 if the file has no tags.
bool MdxIndex::Open(bool exclusive) {
  const std::string detail = " [OpenIndex/Set_Index_To]";
  uint16_t code = 0;
  // Shared even in an exclusive area: the table's own open already keeps
  // others out, and the tag list is read through a second open.
  (void)exclusive;
  file_ = OpenRawFile(path_, openmode::kShared, code);
  if (!file_) return Fail(code, "Unable to open index: " + path_ + detail);
  int64_t size = 0;
  size_t got = 0;
  if (file_->Size(size) != 0 || size < mdx::kMinFileSize) {
    file_.reset();
    return Fail(err::kCorruptedIndex, "Unable to open index: " + path_ + detail);
  }
  // The read count is held around the header read and around each OpenTag, and is released before
  // the result is judged, so no failure path leaves it raised.
  semaphore.IncRead();
  code = file_->ReadAt(0, header_, mdx::kHeaderSize, got);
  semaphore.DecRead();
  if (code != 0 || got < size_t(mdx::kHeaderSize)) {
    file_.reset();
    return Fail(err::kCorruptedIndex, "Unable to open index: " + path_ + detail);
  }
  const int count = header_[28];
  // The count is a single byte and could say up to 255. OpenTag uses the tag number to index
  // header_, so the count is bounded before the loop starts.
  if (count > mdx::kMaxTags) {
    file_.reset();
    return Fail(err::kCorruptedIndex, "Too many tags (" + std::to_string(count) + ") in index file " + path_ + detail);
  }
  for (int n = 1; n <= count; ++n) {
    semaphore.IncRead();
    const bool ok = OpenTag(n);
    semaphore.DecRead();
    if (ok) continue;
    // The code is fetched before it is cleared, because it selects the message: a wrong size keeps
    // its own code, and everything else is reported as a corrupted index.
    const uint16_t failure = engine_.ErrorCode();
    engine_.SetErrorCode(0);
    engine_.TakeErrorDetail();
    tags.clear();
    file_.reset();
    if (failure == err::kInvalidSize)
      return Fail(failure, "Incorrect key length: Must be 1 to 100. " + path_ + detail);
    return Fail(err::kCorruptedIndex, "Invalid dBASE key expression or corrupted index file " + path_ + detail);
  }
  order = tags.empty() ? 0 : 1;
  return true;
}

// Returns true only with the new index attached to the selected area. With at least one tag the
// table also moves to the first visible record in tag order; without tags the record stays where
// it is.
bool SetIndexTo(Engine& engine, const std::string& given) {
  if (engine.CheckInUse("SetIndexTo")) return false;
  WorkArea& a = *engine.Area();
  // The old index goes before the new name is even looked up, so a failed call leaves the area
  // with no index.
  CloseIndexes(engine);
  const std::string name = ResolveIndexName(engine, given);
  if (!FileExistsShort(name)) {
    engine.SetError(err::kFileNotFound, "SetIndexTo(" + name + ")");
    return false;
  }
  auto index = std::make_shared<MdxIndex>(engine, name);
  const uint16_t override = engine.settings.openModeOverride;
  // Login is needed only where others may have the table open: the area is not exclusive, and the
  // override is either unset at 0xFFFF or carries the deny-none bit. It must come before Open,
  // which already uses the semaphore.
  if (!a.exclusive && (override == 0xFFFF || (override & openmode::kDenyNone))) {
    if (!index->semaphore.Login(a.table.fileName)) return false;
  }
  if (!index->Open(a.exclusive)) return false;
  // Attached only after Open succeeded. On the earlier returns the local pointer destroys the
  // half-made index.
  a.index = std::move(index);
  if (a.index->order >= 1) indexhook::GoTop(engine);
  return true;
}

void CloseIndexes(Engine& engine) {
  WorkArea* a = engine.Area();
  if (a) a->index.reset();
}

// Zero covers three cases: natural order, no index, and no table in use. Only the last goes
// through CheckInUse.
int CurrentOrder(Engine& engine) {
  if (engine.CheckInUse("CurrentOrder")) return 0;
  MdxIndex* idx = IndexOf(engine);
  return idx ? idx->order : 0;
}

int TagCount(Engine& engine) {
  MdxIndex* idx = IndexOf(engine);
  return idx ? int(idx->tags.size()) : 0;
}

// Tag numbers start at 1. Any number outside the list gives an empty string and sets no error.
std::string TagName(Engine& engine, int n) {
  MdxIndex* idx = IndexOf(engine);
  return idx && n >= 1 && size_t(n) <= idx->tags.size() ? idx->tags[size_t(n - 1)]->name : std::string();
}

// Changes the order without moving the table: the index is lined up with the record the table
// already stands on. Order 0 returns early, as natural order needs no position in a tree.
bool SetOrderTo(Engine& engine, int n) {
  if (engine.CheckInUse("Set_Order_To")) return false;
  MdxIndex* idx = IndexOf(engine);
  const std::string table = engine.Area()->table.fileName;
  const std::string op = "Set_Order_To(" + std::to_string(n) + ")";
  if (!idx) {
    engine.SetError(221, "Index not open. (DBF=" + table + ") [" + op + "]");
    return false;
  }
  if (n < 0 || size_t(n) > idx->tags.size()) {
    engine.SetError(err::kInvalidParameter,
                    "Invalid Index Order Specified: SET_ORDER_TO. [" + op + "] (DBF=" + table + ")");
    return false;
  }
  const bool wasEnd = engine.Area()->table.atEnd;
  idx->order = n;
  // The path leads through the previous tag's tree and means nothing in the new one.
  idx->cursor.clear();
  if (n == 0) return true;
  idx->semaphore.IncRead();
  idx->CheckChanges();
  Table& t = engine.Area()->table;
  // With 10 records and the record number at 11, no entry can be looked up, so the index is put at
  // its end as well.
  if (wasEnd || t.recNo < 1 || t.recNo > t.recordCount) {
    idx->atEof = true;
  } else {
    idx->SyncTo(t.recNo);
  }
  idx->semaphore.DecRead();
  return true;
}

// The name is trimmed, cut to 10 characters and upper-cased, and a blank one selects natural
// order. A prefix is enough and the first match in tag order wins: "cu" selects CUSTNO if that
// comes before CUSTOMER.
bool SetOrderToTag(Engine& engine, const std::string& given) {
  if (engine.CheckInUse("SetOrderToTag")) return false;
  std::string name = UpperCaseText(Trim(given).substr(0, 10));
  MdxIndex* idx = IndexOf(engine);
  const std::string table = engine.Area()->table.fileName;
  const std::string op = "SetOrderToTag(" + name + ")";
  if (!idx) {
    engine.SetError(221, "Index not open. (DBF=" + table + ") [" + op + "]");
    return false;
  }
  if (name.empty()) return SetOrderTo(engine, 0);
  for (size_t i = 0; i < idx->tags.size(); ++i)
    if (idx->tags[i]->name.compare(0, name.size(), name) == 0) return SetOrderTo(engine, int(i + 1));
  engine.SetError(err::kInvalidParameter, "Invalid Index Order Specified: SET_ORDER_TO. [" + op + "] (DBF=" + table + ")");
  return false;
}

namespace {

// Looks for the first entry not below the key, passes over hidden records, and only then compares.
// A miss leaves the table at its end with `found` false. `exact` matters for character keys only.
bool Seek(Engine& engine, const std::string& text, bool exact) {
  if (engine.CheckInUse("Find")) return false;
  MdxIndex* idx = IndexOf(engine);
  WorkArea& a = *engine.Area();
  Table& t = a.table;
  if (!idx) {
    engine.SetError(221, "Index not open. (DBF=" + t.fileName + ") [Find]");
    return false;
  }
  Tag* tag = idx->Controlling();
  if (!tag) {
    engine.SetError(254, "Cannot use Find() with index order 0 (natural order) [Find]");
    return false;
  }
  // Cleared before the search, so each miss below leaves it false without further care.
  idx->found = false;
  std::string key;
  int length = tag->keyLength;
  switch (tag->type) {
    case 'C':
      // `length` is the number of bytes that must match. With a key length of 10, Find on "SMI"
      // compares 3 bytes and accepts "SMITH"; FindExact pads to 10 first, so only "SMI" followed
      // by blanks matches. The buffer is padded in both cases, since the tree works with full
      // keys.
      key = text.substr(0, size_t(mdx::kMaxKeyLength));
      if (exact) key.resize(size_t(tag->keyLength), ' ');
      // Index keys of an OEM table are in its code page, so the text is converted before its final
      // length is taken.
      if (t.oem) key = base::AnsiToOem(key);
      if (key.size() > size_t(tag->keyLength)) key.resize(size_t(tag->keyLength));
      length = int(key.size());
      key.resize(size_t(tag->keyLength), ' ');
      break;
    case 'N': key = mdx::EncodeNumericKey(text, 0); break;
    default: {
      // Blanks and control characters at either end are dropped before the date is read in the
      // engine's current date format.
      size_t from = 0, to = text.size();
      while (from < to && uint8_t(text[from]) <= 32) ++from;
      while (to > from && uint8_t(text[to - 1]) <= 32) --to;
      key = mdx::DateKeyOf(SetDateToJulian(engine.dates, text.substr(from, to - from)));
    }
  }
  idx->semaphore.IncRead();
  idx->CheckChanges();
  // An empty search text or an empty tag is a miss without any descent.
  bool ok = !text.empty() && !tag->Empty(t);
  Path path;
  if (ok) ok = idx->Descend(*tag, reinterpret_cast<const uint8_t*>(key.data()), length, path);
  // The descent can end in a leaf behind its last entry. The wanted entry is then the first of
  // what follows, which StepNext reaches.
  if (ok && !MdxIndex::OnEntry(path)) ok = idx->StepNext(*tag, path);
  idx->semaphore.DecRead();
  if (ok) {
    idx->cursor = std::move(path);
    idx->TakeEntry(idx->cursor);
    // If the first "SMITH" is hidden by a filter and the second is not, the search ends on the
    // second. The comparison below therefore uses the key of the entry it stopped at, not of the
    // one the descent found.
    int32_t rec = idx->curRec;
    while (OnRecord(engine, *idx, rec) && !Visit(engine, rec)) rec = idx->Step(true);
    if (OnRecord(engine, *idx, rec)) {
      ok = tag->Compare(reinterpret_cast<const uint8_t*>(idx->curKey.data()),
                        reinterpret_cast<const uint8_t*>(key.data()), length) == 0;
    } else {
      ok = false;
    }
  }
  // No nearby position is kept after a miss; table and index both go to the end, so they agree for
  // the next move.
  if (!ok) {
    GoEnd(engine);
    idx->atEof = true;
    idx->cursor.clear();
    return false;
  }
  idx->found = true;
  return true;
}

}  // namespace

bool Find(Engine& engine, const std::string& key) { return Seek(engine, key, false); }
bool FindExact(Engine& engine, const std::string& key) { return Seek(engine, key, true); }
bool Found(Engine& engine) {
  MdxIndex* idx = IndexOf(engine);
  return idx && idx->found;
}

// Walks with a path of its own, so neither the index's cursor nor the table's record moves. No
// index or a tag number out of range gives an empty list without an error.
std::vector<std::pair<std::string, int32_t>> TagEntries(Engine& engine, int n) {
  std::vector<std::pair<std::string, int32_t>> out;
  MdxIndex* idx = IndexOf(engine);
  if (!idx || n < 1 || size_t(n) > idx->tags.size()) return out;
  Tag& tag = *idx->tags[size_t(n - 1)];
  int64_t size = 0;
  idx->File()->Size(size);
  // Shared subtrees could repeat entries; no file holds more than this.
  const int64_t limit = (size / mdx::kNodeSize + 1) * tag.maxKeys;
  Path path;
  // The leftmost leaf may hold no entry, in which case the first step already has to go on to the
  // next one.
  if (!idx->Edge(tag, tag.Root(), path, false)) return out;
  bool on = MdxIndex::OnEntry(path) || idx->StepNext(tag, path);
  while (on && int64_t(out.size()) < limit) {
    const Level& leaf = path.back();
    out.emplace_back(std::string(reinterpret_cast<const char*>(leaf.node.Key(leaf.pos)), size_t(tag.keyLength)),
                     int32_t(leaf.node.Number(leaf.pos)));
    on = idx->StepNext(tag, path);
  }
  return out;
}

namespace {

// The leaf entries of a tag in tree order, keys side by side in one buffer.
struct Entries {
  // Must be set before Key() is used, since entry i starts at byte i * keyLength. Pointers from
  // Key() hold only until `keys` grows.
  size_t keyLength = 0;
  std::string keys;
  std::vector<int32_t> records;
  const uint8_t* Key(size_t i) const { return reinterpret_cast<const uint8_t*>(keys.data()) + i * keyLength; }
  size_t size() const { return records.size(); }
};

// Walks a subtree: every node's keys in order, branch keys covering their
// children; appends the leaf entries. `nodes` holds a node buffer per depth.
std::string CheckNode(MdxIndex& idx, Tag& tag, uint32_t block, int depth, Entries& leaves,
                      std::vector<mdx::Node>& nodes, int64_t& budget) {
  // Has to come before `nodes` is indexed: the vector has kMaxDepth + 2 buffers, so every depth
  // that passes this test has one.
  if (depth > mdx::kMaxDepth) return "tree deeper than " + std::to_string(mdx::kMaxDepth);
  // Children shared between branches would multiply the walk.
  if (--budget < 0) return "more nodes reached than the file holds";
  mdx::Node& node = nodes[size_t(depth)];
  if (!idx.ReadNode(tag, block, node)) return "unreadable node " + std::to_string(block);
  const int n = node.Count();
  // Equal neighbours are allowed, as several records may share a key.
  for (int i = 1; i < n; ++i)
    if (tag.Compare(node.Key(i - 1), node.Key(i), tag.keyLength) > 0)
      return "keys out of order in node " + std::to_string(block);
  if (node.IsLeaf()) {
    for (int i = 0; i < n; ++i) {
      leaves.keys.append(reinterpret_cast<const char*>(node.Key(i)), size_t(tag.keyLength));
      leaves.records.push_back(int32_t(node.Number(i)));
    }
    return "";
  }
  // A branch with n keys has n + 1 children, and the last child has no key above it. `node`
  // survives the recursion because a child uses the buffer of the next depth.
  for (int i = 0; i <= n; ++i) {
    // A child that added no entries has no highest key, so it is not compared.
    const size_t before = leaves.size();
    std::string problem = CheckNode(idx, tag, node.Number(i), depth + 1, leaves, nodes, budget);
    if (!problem.empty()) return problem;
    // The child's highest key is the last entry it added.
    if (i < n && leaves.size() > before && tag.Compare(leaves.Key(leaves.size() - 1), node.Key(i), tag.keyLength) > 0)
      return "branch key below its child in node " + std::to_string(block);
  }
  return "";
}

}  // namespace

// Returns the first problem as text, or an empty string if there is none or no index is open. It
// borrows the table's record buffer, number and count, so the loops leave by `break` to reach the
// lines that restore them.
std::string CheckIndexes(Engine& engine) {
  MdxIndex* idx = IndexOf(engine);
  if (!idx) return "";
  WorkArea& a = *engine.Area();
  Table& t = a.table;
  const std::vector<char> savedRecord = t.record;
  const int32_t savedRecNo = t.recNo, savedCount = t.recordCount;
  // The index is checked against the records the file holds, not the
  // header's count: a program that ended before it updated the header
  // leaves a last record behind, and its index holds that record.
  int64_t tableSize = 0;
  // Only whole records count: with a header of 97 bytes, records of 50 and a file of 598 bytes,
  // 501 / 50 gives 10, and the odd byte at the end is ignored.
  if (t.recordLength > 0 && t.file->Size(tableSize) == 0)
    t.recordCount = int32_t(std::clamp<int64_t>((tableSize - t.headerLength) / t.recordLength, 0, dbf::kMaxRecords));
  std::string problem;
  std::vector<mdx::Node> nodes(size_t(mdx::kMaxDepth) + 2);  // never reallocated during a walk
  for (auto& tagPtr : idx->tags) {
    Tag& tag = *tagPtr;
    const size_t length = size_t(tag.keyLength);
    Entries leaves;
    leaves.keyLength = length;
    leaves.keys.reserve(size_t(std::max(t.recordCount, 0)) * length);
    leaves.records.reserve(size_t(std::max(t.recordCount, 0)));
    int64_t size = 0;
    idx->File()->Size(size);
    int64_t budget = size / mdx::kNodeSize + 1;
    problem = CheckNode(*idx, tag, tag.Root(), 0, leaves, nodes, budget);
    if (!problem.empty()) {
      problem = tag.name + ": " + problem;
      break;
    }
    // CheckNode compares entries within one node. This pass also covers the step from each leaf to
    // the next.
    for (size_t i = 1; i < leaves.size() && problem.empty(); ++i)
      if (tag.Compare(leaves.Key(i - 1), leaves.Key(i), tag.keyLength) > 0)
        problem = tag.name + ": leaves out of order at entry " + std::to_string(i);
    // Each record's key, where its FOR condition holds.
    const size_t count = size_t(std::max(t.recordCount, 0));
    // Records are numbered from 1, so slot 0 stays unused and a record number serves directly as
    // the index.
    std::string keyOf((count + 1) * length, '\0');
    std::vector<char> wanted(count + 1, 0);
    for (int32_t r = 1; r <= t.recordCount && problem.empty(); ++r) {
      if (!GetDbfRecord(engine, t, r, true)) {
        problem = "unreadable record " + std::to_string(r);
        break;
      }
      // The condition and the key are evaluated for the table's current record, so the number has
      // to follow the buffer.
      t.recNo = r;
      if (!idx->ForHolds(tag)) continue;
      const std::string key = idx->MakeKey(tag);
      std::memcpy(&keyOf[size_t(r) * length], key.data(), std::min(length, key.size()));
      wanted[size_t(r)] = 1;
    }
    std::vector<char> seen(count + 1, 0);
    for (size_t i = 0; i < leaves.size() && problem.empty(); ++i) {
      // The range test comes first because `rec` then indexes `seen` and `wanted`. The order also
      // decides the message: a second entry for a record is reported as a repeat even if its key
      // is stale too.
      const int32_t rec = leaves.records[i];
      if (rec < 1 || rec > t.recordCount) problem = tag.name + ": entry for record " + std::to_string(rec);
      else if (seen[size_t(rec)]++) problem = tag.name + ": record " + std::to_string(rec) + " twice";
      else if (!wanted[size_t(rec)]) problem = tag.name + ": record " + std::to_string(rec) + " fails its FOR";
      else if (tag.Compare(reinterpret_cast<const uint8_t*>(&keyOf[size_t(rec) * length]), leaves.Key(i),
                           tag.keyLength) != 0)
        problem = tag.name + ": stale key for record " + std::to_string(rec);
    }
    if (problem.empty()) {
      if (tag.unique) {
        // A replaced record can take its key's only entry with it while a
        // duplicate record stays without one: only repeats are faults.
        for (size_t i = 1; i < leaves.size() && problem.empty(); ++i)
          if (std::memcmp(leaves.Key(i - 1), leaves.Key(i), length) == 0) problem = tag.name + ": unique key repeated";
      } else {
        // The reverse direction: the loop above proved each entry belongs to a record, and this
        // proves each record that meets the FOR condition has an entry.
        for (int32_t r = 1; r <= t.recordCount && problem.empty(); ++r)
          if (wanted[size_t(r)] && !seen[size_t(r)]) problem = tag.name + ": record " + std::to_string(r) + " missing";
      }
    }
    if (!problem.empty()) break;
  }
  t.record = savedRecord;
  t.recNo = savedRecNo;
  t.recordCount = savedCount;
  return problem;
}

// ---------------------------------------------------------------- hooks

namespace indexhook {

// The hooks that move the record use the index without testing it for null, so this has to be true
// before they are called.
bool Controls(Engine& engine) {
  MdxIndex* idx = IndexOf(engine);
  return idx && idx->Controlling();
}

// Takes the first entry and steps forward past hidden records. If the tag runs out, the table goes
// to its end, which is also the result for an empty tag.
void GoTop(Engine& engine) {
  MdxIndex& idx = *IndexOf(engine);
  idx.semaphore.IncRead();
  int32_t rec = idx.First(false);
  while (OnRecord(engine, idx, rec) && !Visit(engine, rec)) rec = idx.Step(true);
  idx.semaphore.DecRead();
  if (!OnRecord(engine, idx, rec)) GoEnd(engine);
}

void GoBottom(Engine& engine) {
  MdxIndex& idx = *IndexOf(engine);
  idx.semaphore.IncRead();
  int32_t rec = idx.First(true);
  // Stepping back past the first entry raises atBof rather than atEof, so OnRecord alone would not
  // end this loop.
  while (OnRecord(engine, idx, rec) && !Visit(engine, rec)) {
    rec = idx.Step(false);
    if (idx.atBof) break;
  }
  idx.semaphore.DecRead();
  // After a stop at the beginning the record can be valid but hidden, so visibility is tested once
  // more.
  if (!OnRecord(engine, idx, rec) || !engine.IsVisible()) GoEnd(engine);
}

void Skip(Engine& engine, int32_t n) {
  MdxIndex& idx = *IndexOf(engine);
  Table& t = engine.Area()->table;
  // Each step reads the index as it is between two updates of another
  // program, never halfway through one.
  idx.semaphore.IncRead();
  // The table may have been moved without the index, for example by record number. The step has to
  // start from the record the table stands on.
  if (t.recNo >= 1 && t.recNo <= t.recordCount && (idx.atEof || idx.curRec != t.recNo)) idx.SyncTo(t.recNo);
  const bool forward = n > 0;
  // Widened first, because the negative of the smallest 32-bit number does not fit in 32 bits.
  int64_t left = forward ? int64_t(n) : -int64_t(n);
  // Only visible records count: Skip of 2 with one hidden record in between passes three entries.
  while (left > 0) {
    int32_t rec = idx.Step(forward);
    if (!forward && idx.atBof) {
      // GoTop takes a read count of its own, so this one is given back first. Moving back beyond
      // the start ends on the first visible record with atBegin set.
      idx.semaphore.DecRead();
      GoTop(engine);
      t.atBegin = true;
      return;
    }
    if (!OnRecord(engine, idx, rec)) {
      GoEnd(engine);
      // GoEnd set both flags, but running off the end is not being at the beginning.
      t.atBegin = false;
      break;
    }
    if (Visit(engine, rec)) --left;
    else if (engine.ErrorCode() != 0) break;
  }
  idx.semaphore.DecRead();
}

// True without an index, so a caller can go on in either case. After a true result EndUpdate
// releases the lock.
bool BeginUpdate(Engine& engine) {
  MdxIndex* idx = IndexOf(engine);
  return !idx || idx->semaphore.LockWrite();
}

void EndUpdate(Engine& engine) {
  if (MdxIndex* idx = IndexOf(engine)) idx->semaphore.UnlockWrite();
}

// Expects the new record to be the table's current one. Each tag whose FOR condition holds gets a
// key; the cursor then moves to the record if a tag controls the order.
void AfterAppend(Engine& engine) {
  MdxIndex* idx = IndexOf(engine);
  if (!idx) return;
  Table& t = engine.Area()->table;
  if (!idx->semaphore.LockWrite()) return;
  // Runs once the lock is held, so no other program can change the index between this look and the
  // insertions.
  idx->CheckChanges();
  // A key that cannot go in takes back the keys the record already got, so
  // every tag either has the record or none has.
  std::vector<std::pair<Tag*, std::string>> added;
  for (auto& tag : idx->tags) {
    if (!idx->ForHolds(*tag)) continue;
    std::string key = idx->MakeKey(*tag);
    if (idx->AddKey(*tag, key, t.recNo)) {
      added.emplace_back(tag.get(), std::move(key));
      continue;
    }
    // The insertion's error is reported already; it stays the result.
    const uint16_t code = engine.ErrorCode();
    // The code is cleared for the time of the undo and set again afterwards. If the third tag
    // fails, the keys leave tag 2 and then tag 1. Should a removal fail too, corruption is
    // reported instead.
    engine.SetErrorCode(0);
    bool undone = true;
    for (auto it = added.rbegin(); undone && it != added.rend(); ++it) undone = idx->RemoveKey(*it->first, it->second, t.recNo);
    if (!undone) engine.SetError(254, "Index file corrupted. " + idx->NameFor(added.front().first) + " [AppendNewKey]");
    else engine.SetErrorCode(code != 0 ? code : 254);
    break;
  }
  // Also reached after a failure, since the undo changed nodes as well. Writing has to come before
  // the lock is given up.
  idx->Flush();
  idx->semaphore.UnlockWrite();
  if (idx->Controlling()) idx->SyncTo(t.recNo);
}

namespace {
// What BeforeReplace hands to AfterReplace: keys[i] and fors[i] describe tags[i]. Callers hold it
// as a void pointer and only carry it from one to the other.
struct Noted {
  int32_t recNo = 0;
  std::vector<std::string> keys;
  std::vector<bool> fors;
};
}  // namespace

std::shared_ptr<void> BeforeReplace(Engine& engine) {
  MdxIndex* idx = IndexOf(engine);
  if (!idx) return nullptr;
  auto noted = std::make_shared<Noted>();
  Table& t = engine.Area()->table;
  noted->recNo = t.recNo;
  // The old keys come from the record as the file holds it now, under the
  // write lock; the new values wait in the user buffer.
  t.window.Clear();
  // A failed read gives null, which AfterReplace takes as nothing to do.
  if (!GetDbfRecord(engine, t, t.recNo)) return nullptr;
  for (auto& tag : idx->tags) {
    // The key is stored even where the condition fails, so that both lists stay in step with the
    // tags.
    noted->fors.push_back(idx->ForHolds(*tag));
    noted->keys.push_back(idx->MakeKey(*tag));
  }
  return noted;
}

// Compares each tag's old state with the new one. A changed key is removed and added again, a FOR
// that turned false only removes, one that turned true only adds, and an entry that stays the same
// is not touched. `opaque` must come from BeforeReplace, as the cast is unchecked.
void AfterReplace(Engine& engine, const std::shared_ptr<void>& opaque) {
  MdxIndex* idx = IndexOf(engine);
  if (!idx || !opaque) return;
  const Noted& noted = *static_cast<const Noted*>(opaque.get());
  if (!idx->semaphore.LockWrite()) return;
  idx->CheckChanges();
  for (size_t i = 0; i < idx->tags.size() && i < noted.keys.size(); ++i) {
    Tag& tag = *idx->tags[i];
    const bool holds = idx->ForHolds(tag);
    const std::string key = idx->MakeKey(tag);
    const bool changed = key != noted.keys[i];
    // A record whose FOR turns true with its key unchanged gets its entry too.
    if (noted.fors[i] && (changed || !holds) && !idx->RemoveKey(tag, noted.keys[i], noted.recNo)) {
      // A removal that fails without an error of its own means the old entry was not there. An
      // error already set is kept.
      if (engine.ErrorCode() == 0)
        engine.SetError(254, "Record number " + std::to_string(noted.recNo) + " not found in index. " +
                                 idx->NameFor(&tag) + " [CompareKeys]");
      break;
    }
    if (holds && (changed || !noted.fors[i]) && !idx->AddKey(tag, key, noted.recNo)) break;
  }
  idx->Flush();
  idx->semaphore.UnlockWrite();
  if (idx->Controlling()) idx->SyncTo(noted.recNo);
}

void AfterPack(Engine& engine) {
  MdxIndex* idx = IndexOf(engine);
  if (!idx) return;
  // The pack moved the records: the former index no longer describes the
  // table. A rebuild that fails therefore takes it away, and the table,
  // whose header still says it keeps an index, takes no change until one
  // is built again.
  const std::string name = idx->FilePath();
  if (!Reindex(engine)) RemoveFile(name);
}

}  // namespace indexhook

}  // namespace dbase
