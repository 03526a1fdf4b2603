// The multi-tag index of a work area: opening an index file, choosing the
// controlling order, moving through the records in tag order, seeking a
// key, keeping every tag's keys up to date as records are appended and
// replaced, and building index files from tag definitions.
//
// Promises:
// - Every open tag holds one entry (key, record number) per record that
//   satisfies its FOR condition (a unique tag: at most one per key value);
//   the work-area commands keep it so after APPEND and REPLACE, and PACK
//   rebuilds the index.
// - With a controlling tag, GoTop, GoBottom and Skip visit the records in
//   the tag's order; order 0 is the natural (record-number) order.
// - Trees of any shape are walked: leaves need not lie at one depth.
// - Bad files fail cleanly: key counts beyond a node's capacity, child
//   links that loop back up the path, a leaf reached twice in one walk,
//   expressions over 220 characters and more than 47 tags are error 222
//   (266 for a key length outside 1..100); the work is bounded by the
//   file's size and a depth cap.
// - Moves in tag order read the index under the semaphore's read lock and
//   take records another program appended since the table was opened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dbase {

class Engine;
class MdxIndex;

struct TagDefinition {
  std::string name;     // up to 10 characters
  std::string keyExpr;  // up to 220 characters
  std::string forExpr;  // empty for none
  bool descending = false;
  bool unique = false;
};

// The file an index name stands for: empty is the table's own ".MDX"
// beside it (in the case of the table's extension, or any case it exists
// in); a name without folder lies in the table's folder.
std::string ResolveIndexName(Engine& engine, const std::string& name);
// Opens the index file of the current area (empty: the table's ".MDX").
bool SetIndexTo(Engine& engine, const std::string& name);
void CloseIndexes(Engine& engine);
// Tag number of the controlling order; 0 for natural order or no index.
int CurrentOrder(Engine& engine);
bool SetOrderTo(Engine& engine, int n);
bool SetOrderToTag(Engine& engine, const std::string& name);
int TagCount(Engine& engine);
std::string TagName(Engine& engine, int n);

// Seeks in the controlling tag: positions the area on the record found or
// at the end of the table. FindExact pads a character key to its length.
bool Find(Engine& engine, const std::string& key);
bool FindExact(Engine& engine, const std::string& key);
bool Found(Engine& engine);

// Progress of a build: `step` is called exactly `steps` times per tag.
struct BuildProgress {
  std::function<void()> step;
  int steps = 100;
};

// Builds the index file of the current area from the definitions (a tag
// whose name begins like an existing tag's replaces it) and opens it. A
// shared table is reopened exclusively for the build (error 225 when
// another user has it open). The file is built under another name and
// replaces the index only when every tag is built: after a failure the
// table, its production-index flag and its former index are as they were
// (the former index is not reopened).
bool MakeIndex(Engine& engine, const std::string& name, const std::vector<TagDefinition>& tags,
               const BuildProgress* progress = nullptr);
bool Reindex(Engine& engine);
// The tag list of an index file: per tag "NAME,F,F,EXPR" and its FOR line.
std::vector<std::string> ListTags(Engine& engine, const std::string& name);

// The entries of one tag in order (key bytes, record number), read from the
// file; and a consistency check of every open tag: "" when sound.
std::vector<std::pair<std::string, int32_t>> TagEntries(Engine& engine, int tag);
std::string CheckIndexes(Engine& engine);

// ---- Hooks of the work-area commands (dbf4.cpp)
namespace indexhook {
bool Controls(Engine& engine);  // an index with a controlling tag is open
void GoTop(Engine& engine);
void GoBottom(Engine& engine);
void Skip(Engine& engine, int32_t n);
// The semaphore's write lock around an append or a replacement: taken
// before the record is written, released after its keys are in.
bool BeginUpdate(Engine& engine);
void EndUpdate(Engine& engine);
void AfterAppend(Engine& engine);
// The keys of the record about to be replaced, and their update after it.
std::shared_ptr<void> BeforeReplace(Engine& engine);
void AfterReplace(Engine& engine, const std::shared_ptr<void>& noted);
void AfterPack(Engine& engine);
}  // namespace indexhook

}  // namespace dbase
