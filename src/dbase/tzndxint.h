// Inside the index layer: the open index of a work area with its tags and
// the cursor of the controlling tag. Only the tzndx*.cpp files use this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "dbase/tzfile.h"
#include "dbase/tzndx.h"
#include "dbase/tzndxlow.h"
#include "dbase/tzparser.h"
#include "dbase/tzsema.h"

namespace dbase {

struct Table;

struct Tag {
  int number = 0;  // in the tag table, from 1
  std::string name;
  uint32_t headerBlock = 0;
  uint8_t anchor[mdx::kAnchorSize] = {};
  char type = 'C';
  int keyLength = 0, entryLength = 0, maxKeys = 0;
  bool descending = false, unique = false;
  bool headerDirty = false;
  std::unique_ptr<CompiledExpression> keyExpr, forExpr;

  uint32_t Root() const { return mdx::Get32(anchor + mdx::tag::kRoot); }
  int Compare(const uint8_t* a, const uint8_t* b, int length) const;
  bool Empty(const Table& table) const;
};

struct Level {
  uint32_t block = 0;
  mdx::Node node;
  int pos = 0;
};
// The nodes from the root down to a leaf. The depth of a tree is not
// recorded and its leaves need not lie at one depth, so a walk guards
// against damaged links by what it has met: no node twice on the way down,
// no leaf twice while stepping one way.
struct Path : std::vector<Level> {
  std::unordered_set<uint32_t> leaves;  // met since the walk last turned
  int direction = 0;                     // +1 forward, -1 backward, 0 none yet
  void clear() {
    std::vector<Level>::clear();
    leaves.clear();
    direction = 0;
  }
};

class MdxIndex {
 public:
  MdxIndex(Engine& engine, std::string path);
  ~MdxIndex();
  MdxIndex(const MdxIndex&) = delete;
  MdxIndex& operator=(const MdxIndex&) = delete;

  // tzndxops.cpp
  bool Open(bool exclusive);
  bool OpenTag(int number);

  const std::string& FilePath() const { return path_; }
  std::string NameFor(const Tag* tag) const;
  bool Fail(uint16_t code, const std::string& detail);
  bool ReadNode(const Tag& tag, uint32_t block, mdx::Node& node);
  bool WriteNode(const Tag& tag, uint32_t block, const mdx::Node& node);
  uint32_t AppendBlock();
  bool WriteAnchor(Tag& tag);
  bool ReadAnchors();
  void Flush();
  void CheckChanges();

  bool Descend(const Tag& tag, const uint8_t* key, int length, Path& path);
  bool SoundRoot(const Tag& tag, const Path& path);
  bool Enter(const Tag& tag, Path& path, uint32_t block);
  void Turn(Path& path, int direction);
  bool NewLeaf(const Tag& tag, Path& path);
  bool Edge(const Tag& tag, uint32_t block, Path& path, bool last);
  bool StepNext(const Tag& tag, Path& path);
  bool StepPrior(const Tag& tag, Path& path);
  static bool OnEntry(const Path& path);

  std::string MakeKey(Tag& tag);
  bool ForHolds(Tag& tag);
  bool AddKey(Tag& tag, const std::string& key, int32_t recNo);
  bool RemoveKey(Tag& tag, const std::string& key, int32_t recNo);
  bool FindEntry(Tag& tag, const std::string& key, int32_t recNo, Path& path);

  Tag* Controlling();
  int32_t First(bool last);
  int32_t Step(bool forward);
  bool SyncTo(int32_t recNo);
  void Relocate();
  void TakeEntry(const Path& path);

  FileIo* File() { return file_.get(); }

  std::vector<std::unique_ptr<Tag>> tags;
  int order = 1;  // 0: natural order
  Path cursor;
  bool atBof = true, atEof = true, found = false;
  std::string curKey;
  int32_t curRec = 0;
  Semaphore semaphore;

 private:
  bool InsertAt(Tag& tag, Path& path, size_t d, int pos, uint32_t number, const std::string& key,
                uint32_t nextPointer, const std::string* nextKey);
  bool HighestKey(const Tag& tag, const mdx::Node& node, std::string& key);
  void RaiseHigh(Tag& tag, Path& path, size_t d, const std::string& key);
  void LowerHigh(Tag& tag, Path& path, size_t d, const std::string& key);
  bool RemoveChild(Tag& tag, Path& path, size_t d);

  Engine& engine_;
  std::string path_;
  std::unique_ptr<FileIo> file_;
  uint8_t header_[mdx::kHeaderSize] = {};
  bool headerDirty_ = false;
  uint64_t changes_ = 0;  // node writes seen by this index
  uint64_t seen_ = 0;     // changes_ when the cursor was last placed
};

}  // namespace dbase
