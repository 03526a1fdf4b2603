// Memo operations: open and close, lines, the text driver, blob streams,
// release and pack.
#include "dbase/memo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/byteorder.h"
#include "base/cp1252.h"
#include "base/oem437.h"
#include "dbase/engine.h"
#include "dbase/memofmt.h"
#include "dbase/tzmsg.h"
#include "dbase/tzutils.h"

namespace dbase {

namespace {
// A negative block number stands for its size; the most negative one has
// none and is no block at all (0 reads as an invalid address).
int32_t BlockNumber(int32_t block) { return block == INT32_MIN ? -1 : block < 0 ? -block : block; }
}  // namespace

using namespace memofmt;

namespace {

MemoFile* AreaMemo(Engine& engine) {
  WorkArea* a = engine.Area();
  return a && a->memo ? a->memo.get() : nullptr;
}

void MemoError(Engine& engine, uint16_t code, const std::string& detail) {
  UnlockMemo(engine);
  engine.SetError(code, detail);
}

std::string RecordText(Engine& engine) {
  WorkArea* a = engine.Area();
  return std::to_string(a ? a->table.recNo : 0);
}

std::string FolderOf(const std::string& path) {
  const SplitPath p = FSplit(path);
  return p.dir.empty() ? std::string(".") : p.dir;
}

// Text for the first chunk decides a stream's translation.
bool LooksLikeText(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c < 32 && c != 9 && c != 10 && c != 13 && c != 15 && c != 20 && c != 21) return false;
  }
  return true;
}

// Splits memo data into lines cut at the line width on a blank where there
// is one.
void SplitLines(const std::string& data, MemoLines& lines, int limit) {
  std::string cur;
  auto full = [&] { return limit > 0 && int(lines.size()) >= limit; };
  for (size_t i = 0; i < data.size() && !full(); ++i) {
    const uint8_t c = uint8_t(data[i]);
    // 0x8D is a soft line end only before LF: alone it is a letter of the
    // OEM code page (an i with a grave accent) and stays in the text. A CR
    // ends a line before LF or at the end; alone it is part of the line, as
    // the writer below keeps it.
    const bool lf = i + 1 < data.size() && data[i + 1] == '\n';
    if ((c == '\r' && (lf || i + 1 == data.size())) || (c == 0x8D && lf)) {
      lines.push_back({std::move(cur), c});
      cur.clear();
      if (i + 1 < data.size() && data[i + 1] == '\n') ++i;
      continue;
    }
    cur.push_back(char(c));
    if (int(cur.size()) == memo::kLineWidth) {
      std::string next;
      const size_t blank = cur.rfind(' ');
      if (blank == std::string::npos) {
        next = cur.substr(memo::kLineWidth - 1);
        cur.resize(memo::kLineWidth - 1);
      } else if (blank + 1 < cur.size()) {
        next = cur.substr(blank + 1);
        cur.resize(blank + 1);
      }
      lines.push_back({std::move(cur), 0});
      cur = std::move(next);
    }
  }
  if (!cur.empty() && !full()) lines.push_back({std::move(cur), 0});
}

std::string JoinLines(const MemoLines& lines) {
  std::string out;
  for (const MemoLine& l : lines) {
    out += l.text;
    if (l.end == '\r') out += "\r\n";
    else if (l.end == 0x8D) out += "\x8D\n";
  }
  return out;
}

// Finds room at the end of the file under the memo lock; -1 on failure.
int64_t LockMemoPadAndSeekEOF(Engine& engine, MemoFile& m, const std::string& operation) {
  if (!LockMemo(engine)) {
    MemoError(engine, memo::code::kCannotLock, m.fileName + " [" + operation + "]");
    return -1;
  }
  int64_t end = 0;
  if (uint16_t code = PadToBlock(m, end); code != 0) {
    MemoError(engine, code, m.fileName + " [LockMemoPadAndSeekEOF]");
    return -1;
  }
  return end;
}

bool DiskHasRoom(MemoFile& m, int64_t length) {
  constexpr int64_t kMargin = int64_t(64) << 20;
  if (m.roomLeft < length + kMargin) m.roomLeft = DiskFreeKB(FolderOf(m.fileName)) * 1024;
  if (m.roomLeft / 1024 <= length / 1024) return false;
  m.roomLeft -= length;
  return true;
}

// The blocks the memos of the area's records use, as the file holds them;
// the memo at `leaving` (replaced or released by the caller) counts once
// less. Deleted records keep their memos until a pack.
Extents MemoBlocksInUse(Engine& engine, MemoFile& m, int32_t leaving) {
  Extents used;
  WorkArea& a = *engine.Area();
  const Table& t = a.table;
  int64_t tableSize = 0, memoSize = FileSize(m);
  if (t.recordLength == 0 || t.file->Size(tableSize) != 0 || memoSize < 0) return used;
  std::vector<const FieldInfo*> memos;
  for (const FieldInfo& f : t.fields)
    if (f.type == 'M') memos.push_back(&f);
  const int64_t records = tableSize > t.headerLength ? (tableSize - t.headerLength) / t.recordLength : 0;
  const int64_t perRead = std::max<int64_t>(1, (int64_t(1) << 16) / t.recordLength);
  std::string chunk;
  bool left = leaving == 0;
  for (int64_t first = 1; first <= records; first += perRead) {
    const int64_t n = std::min(perRead, records - first + 1);
    chunk.resize(size_t(n * t.recordLength));
    size_t got = 0;
    if (t.file->ReadAt(t.RecordOffset(int32_t(first)), chunk.data(), chunk.size(), got) != 0) break;
    for (int64_t r = 0; r < int64_t(got) / t.recordLength; ++r) {
      for (const FieldInfo* f : memos) {
        const char* field = chunk.data() + r * t.recordLength + f->offset;
        int32_t block = 0;
        if (f->width == 4) std::memcpy(&block, field, 4);
        else block = BlockOfText(std::string_view(field, f->width));
        block = BlockNumber(block);
        if (block <= 0 || int64_t(block) * m.blockSize >= memoSize) continue;
        if (!left && block == leaving) {
          left = true;
          continue;
        }
        uint8_t h[8] = {};
        size_t hot = 0;
        m.file->ReadAt(int64_t(block) * m.blockSize, h, 8, hot);
        int64_t bytes = 0;
        if (hot == 8 && h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00)
          bytes = std::max<int64_t>(int32_t(base::Le32(h + 4)), memo::kHeaderSize);
        else
          bytes = UnknownLength(m, int64_t(block) * m.blockSize) + 1;  // the text and its 0x1A
        bytes = std::min(bytes, memoSize - int64_t(block) * m.blockSize);
        used.emplace_back(block, block + BlocksOf(bytes, m.blockSize));
      }
    }
    if (got < chunk.size()) break;
  }
  std::sort(used.begin(), used.end());
  Extents merged;
  for (const auto& r : used) {
    if (!merged.empty() && r.first <= merged.back().second) merged.back().second = std::max(merged.back().second, r.second);
    else merged.push_back(r);
  }
  return merged;
}

// Where a memo of `length` data bytes goes; 0 on failure (error set).
int32_t PlaceMemo(Engine& engine, MemoFile& m, int32_t oldBlock, int64_t length, int64_t end) {
  if (!IsDbase4(m.type)) return int32_t(end / m.blockSize);
  const uint32_t blocks = uint32_t((length + memo::kHeaderSize) / m.blockSize + 1);
  int32_t placed = 0;
  Space space([&] { return MemoBlocksInUse(engine, m, BlockNumber(oldBlock)); });
  if (uint16_t code = Allocate(m, space, blocks, BlockNumber(oldBlock), end, placed); code != 0) {
    MemoError(engine, code, m.fileName + " [Allocate]");
    return 0;
  }
  return placed;
}

}  // namespace

// ---- General

uint8_t GetMemoType(Engine& engine) {
  WorkArea* a = engine.Area();
  if (!a || !a->table.file) return engine.settings.memoType;
  const uint8_t v = a->table.Version();
  return v == 0x83 || v == 0x8B || v == 0x8C || v == 0xF5 ? v : engine.settings.memoType;
}

bool CheckMemoArea(Engine& engine, const std::string& operation) {
  WorkArea* a = engine.Area();
  if (!a || !a->table.file) {
    engine.SetError(err::kNoDatabase, " [" + operation + "]");
    return true;
  }
  if (!a->memo) {
    engine.SetError(memo::code::kNoMemoFile, a->table.fileName + " No Memo Field [" + operation + "]");
    return true;
  }
  return false;
}

bool LockMemo(Engine& engine) {
  WorkArea* a = engine.Area();
  if (!a || !a->memo) return false;
  MemoFile& m = *a->memo;
  if (!engine.settings.network || a->exclusive) return true;
  if (m.locked) return true;
  for (int attempt = 0; attempt < 11; ++attempt) {
    if (m.file->LockRange(false, memo::kLockByte, 1) == 0) {
      m.locked = true;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool UnlockMemo(Engine& engine) {
  WorkArea* a = engine.Area();
  if (!engine.settings.network || !a || !a->memo || a->exclusive || !a->memo->locked) return true;
  a->memo->locked = false;
  return a->memo->file->LockRange(true, memo::kLockByte, 1) == 0;
}

bool CreateMemofile(Engine& engine, const std::string& name) {
  return WriteEmptyMemoFile(engine, name, engine.settings.memoType, engine.settings.memoBlockSize,
                            "CreateMemofile()");
}

// ---- Open and close

bool OpenMemofile(Engine& engine, WorkArea& area, const std::string& name) {
  if (area.memo) {
    engine.SetError(memo::code::kAlreadyOpen, name + " [USE]");
    return false;
  }
  auto m = std::make_shared<MemoFile>();
  m->fileName = name;
  m->type = engine.settings.memoType;
  uint16_t mode = engine.settings.network && !area.exclusive ? openmode::kShared : openmode::kExclusive;
  if (engine.settings.openModeOverride != 0xFFFF) mode = engine.settings.openModeOverride;
  uint16_t code = 0;
  m->file = OpenRawFile(name, mode, code);
  if (!m->file) {
    engine.SetError(code ? code : err::kFileNotFound, "Memo file not found: " + name + " [USE]");
    return false;
  }
  const uint8_t v = area.table.Version();
  m->type = v == 0x83 || v == 0x8B || v == 0x8C || v == 0xF5 ? v : engine.settings.memoType;
  uint8_t h[22] = {};
  size_t got = 0;
  m->file->ReadAt(0, h, sizeof h, got);
  uint16_t size = 512;
  if (m->type == memo::kFoxPro && got >= 8) size = base::Be16(h + 6);
  else if (m->type != memo::kDbase3 && got >= 22) size = base::Le16(h + 20);
  m->blockSize = size == 0 || m->type == memo::kDbase3 ? 512 : size;
  area.memo = std::move(m);
  return true;
}

void CloseMemofile(Engine&, WorkArea& area) {
  if (!area.memo) return;
  // Writes went to the file as they were made; closing needs no sync.
  area.memo.reset();
}

// ---- Lines

bool GetMemo(Engine& engine, int32_t block, MemoLines& lines, int limit) {
  lines.clear();
  if (block == 0) return true;
  if (CheckMemoArea(engine, "GetMemo")) return false;
  MemoFile& m = *AreaMemo(engine);
  BlockInfo info;
  uint16_t code = DetectBlock(m, BlockNumber(block), info);
  std::string data;
  if (code == 0) code = ReadData(m, info, data);
  if (code == memo::code::kInvalidAddress) {
    engine.SetError(code, m.fileName + " Record # " + RecordText(engine) + " [GetMemo]");
    return false;
  }
  if (code != 0) {
    engine.SetError(code, m.fileName);
    return false;
  }
  SplitLines(data, lines, limit);
  return true;
}

bool UpdateMemoHeader(Engine& engine, int64_t fileSize) {
  MemoFile* m = AreaMemo(engine);
  if (!m) return false;
  const int64_t size = fileSize >= 0 ? fileSize : FileSize(*m);
  const uint32_t blocks = uint32_t((std::max<int64_t>(size, 0) + m->blockSize - 1) / m->blockSize);
  if (uint16_t code = WriteFirstField(*m->file, m->type, std::max<uint32_t>(blocks, 1)); code != 0) {
    MemoError(engine, memo::code::kWriteFault, m->fileName + " [UpdateMemoHeader()]");
    return false;
  }
  if (!UnlockMemo(engine)) {
    engine.SetError(memo::code::kCannotUnlock, m->fileName + " [UpdateMemoHeader()]");
    return false;
  }
  return true;
}

int32_t EditMemo(Engine& engine, int32_t oldBlock, const MemoLines& lines, bool& ok) {
  ok = false;
  const std::string operation = "EditMemo/CloseMemo";
  if (CheckMemoArea(engine, operation)) return 0;
  MemoFile& m = *AreaMemo(engine);
  // A cut line is stored without a line end, so it takes no room for one.
  std::string data = JoinLines(lines);
  // Nothing to write: the file and its header stay as they are (a header
  // write here would be made without the memo lock).
  if (data.empty()) {
    ok = true;
    return 0;
  }
  // dBASE III text ends with two 0x1A: readers that look for the pair
  // would otherwise run on into the next memo.
  if (m.type == memo::kDbase3) data.append(2, char(dbf::kEofByte));
  const int64_t length = int64_t(data.size());
  if (!DiskHasRoom(m, length)) {
    engine.SetError(memo::code::kDiskFull, m.fileName);
    return 0;
  }
  const int64_t end = LockMemoPadAndSeekEOF(engine, m, operation);
  if (end < 0) return 0;
  const int32_t block = PlaceMemo(engine, m, oldBlock, length, end);
  if (block == 0) return 0;
  std::string bytes;
  if (m.type == memo::kDbase3) {
    bytes = std::move(data);
    bytes.resize((bytes.size() + m.blockSize - 1) / m.blockSize * m.blockSize, '\0');
  } else {
    bytes = BlockHeader(m.type, length) + data;
  }
  uint16_t code = m.file->WriteAt(int64_t(block) * m.blockSize, bytes.data(), bytes.size());
  if (code == 0 && engine.settings.flushAfterWrite) code = m.file->Flush();
  if (code != 0) {
    MemoError(engine, memo::code::kWriteFault, m.fileName + "[" + operation + "]");
    return 0;
  }
  ok = UpdateMemoHeader(engine, std::max<int64_t>(end, int64_t(block) * m.blockSize + int64_t(bytes.size())));
  return ok ? block : 0;
}

// ---- Text driver

int MemoText::Reset() {
  lines_.clear();
  pending_.clear();
  delivered_ = 0;
  mode_ = 1;
  if (!GetMemo(engine_, block_, lines_)) return 100;
  return 0;
}

int MemoText::Rewrite() {
  oldBlock_ = block_;
  block_ = 0;
  lines_.clear();
  pending_.clear();
  soft_ = pendingCr_ = false;
  mode_ = 2;
  return 0;
}

int MemoText::Append() {
  oldBlock_ = block_;
  pending_.clear();
  soft_ = pendingCr_ = false;
  mode_ = 2;
  if (!GetMemo(engine_, block_, lines_)) return 100;
  return 0;
}

bool MemoText::Read(std::string& piece) {
  if (mode_ != 1 || delivered_ >= lines_.size()) return false;
  const MemoLine& l = lines_[delivered_++];
  piece = l.text;
  if (l.end == '\r') piece += "\r\n";
  return true;
}

std::string MemoText::ReadAll() {
  std::string out, piece;
  while (Read(piece)) out += piece;
  return out;
}

void MemoText::Store(uint8_t end) {
  lines_.push_back({std::move(pending_), end});
  pending_.clear();
}

int MemoText::Write(std::string_view text) {
  if (mode_ != 2) return 102;
  for (char ch : text) {
    const uint8_t c = uint8_t(ch);
    // A CR ends the line when LF follows (in this piece or the next); a CR
    // followed by anything else is a character of the line and kept, so a
    // line holding one reads back whole.
    // A soft line end is 0x8D right before LF, as the file keeps it; before
    // CR LF the 0x8D is a letter (an OEM i with a grave accent) ending a
    // hard-ended line.
    if (pendingCr_) {
      pendingCr_ = false;
      if (soft_) {
        soft_ = false;
        Put(char(0x8D));
      }
      if (c == '\n') {
        Store('\r');
        continue;
      }
      Put('\r');
    }
    if (c == '\r') {
      pendingCr_ = true;
      continue;
    }
    if (c == '\n') {
      Store(soft_ ? 0x8D : '\r');
      soft_ = false;
      continue;
    }
    // A 0x8D marks a soft line end only right before the break; otherwise
    // it is a letter and is kept.
    if (soft_) {
      soft_ = false;
      Put(char(0x8D));
    }
    if (c == 0x8D) {
      soft_ = true;
      continue;
    }
    Put(ch);
  }
  return 0;
}

void MemoText::Put(char ch) {
  if (int(pending_.size()) == memo::kLineWidth) Store(0);
  pending_.push_back(ch);
}

int MemoText::Close() {
  int result = 0;
  if (mode_ == 2) {
    // A CR that ends the text ends its last line.
    if (soft_) Put(char(0x8D));
    if (pendingCr_) Store('\r');
    soft_ = pendingCr_ = false;
    // The memo ends with its last line's end, as every line before it.
    if (!pending_.empty()) Store('\r');
    bool ok = false;
    const int32_t block = EditMemo(engine_, oldBlock_, lines_, ok);
    if (ok) block_ = block;
    else if (!lines_.empty()) {
      block_ = oldBlock_;
      result = 101;
    }
    MemoFile* m = AreaMemo(engine_);
    if (m && engine_.settings.flushAfterWrite) m->file->Flush();
  }
  mode_ = 0;
  lines_.clear();
  pending_.clear();
  return result;
}

bool ReadMemoText(Engine& engine, int32_t block, std::string& text) {
  MemoText t(engine, block);
  if (t.Reset() != 0) return false;
  text = t.ReadAll();
  t.Close();
  return true;
}

bool WriteMemoText(Engine& engine, int32_t& block, std::string_view text) {
  MemoText t(engine, block);
  t.Rewrite();
  t.Write(text);
  return t.Close() == 0;
}

int32_t BlockOfText(std::string_view fieldText) {
  const std::string t = Trim(fieldText);
  const size_t skip = !t.empty() && t[0] == '+' ? 1 : 0;
  int64_t block = 0;
  std::from_chars(t.data() + skip, t.data() + t.size(), block);
  return int32_t(std::clamp<int64_t>(block, INT32_MIN, INT32_MAX));
}

bool MemoContains(Engine& engine, const std::string& search, const std::string& fieldText, bool caseSensitive) {
  const int32_t block = BlockOfText(fieldText);
  if (block <= 0) return false;
  MemoLines lines;
  if (!GetMemo(engine, block, lines)) return false;
  // Cut and soft-ended lines are joined, so a word across a cut is found.
  std::string text;
  for (const MemoLine& l : lines) {
    text += l.text;
    if (l.end == '\r') text += '\n';
  }
  // Memo text is in the table's code page, as the search text is.
  const WorkArea* a = engine.Area();
  if (!caseSensitive) text = UpperCaseIn(text, a && a->table.oem);
  return text.find(search) != std::string::npos;
}

// ---- Blob streams

int32_t CreateBlobDescriptor(Engine& engine, int32_t block, BlobMode mode, int64_t size, bool oem) {
  const std::string operation = "CreateBlobDescriptor";
  if (CheckMemoArea(engine, operation)) return 0;
  MemoFile& m = *AreaMemo(engine);
  BlobDescriptor& b = m.blob;
  b = BlobDescriptor{};
  b.translation = oem ? -1 : 0;
  b.block = BlockNumber(block);
  auto fail = [&](uint16_t code) {
    MemoError(engine, code, std::to_string(b.block) + " " + m.fileName + " Record # " + RecordText(engine) + " [" +
                                operation + "]");
    m.blob = BlobDescriptor{};
    return 0;
  };
  if (mode == BlobMode::kRead) {
    BlockInfo info;
    if (uint16_t code = DetectBlock(m, b.block, info); code != 0) return fail(code);
    b.dataStart = info.dataStart;
    b.length = info.length;
    b.headerSize = info.header ? memo::kHeaderSize : 0;
  } else if (mode == BlobMode::kWrite) {
    if (size > 0) {
      if (size > INT32_MAX - memo::kHeaderSize) return fail(err::kInvalidSize);
      b.length = size;
      if (!DiskHasRoom(m, size)) return fail(memo::code::kDiskFull);
    }
    const int64_t end = LockMemoPadAndSeekEOF(engine, m, operation);
    if (end < 0) {
      m.blob = BlobDescriptor{};
      return 0;
    }
    if (IsDbase4(m.type) && size > 0) {
      b.block = PlaceMemo(engine, m, b.block, size, end);
      if (b.block == 0) return fail(memo::code::kWriteError);
    } else {
      b.block = int32_t(end / m.blockSize);
      b.unknownSize = size <= 0;
      // Until the stream is closed, the end of the file belongs to it.
      if (IsDbase4(m.type) && b.unknownSize && ReadFirstField(m, b.formerFirst) == 0) {
        b.claimedEnd = true;
        WriteFirstField(*m.file, m.type, 0x7FFFFFFF);
      }
    }
    b.dataStart = int64_t(b.block) * m.blockSize + memo::kHeaderSize;
    b.headerSize = memo::kHeaderSize;
    b.fileEnd = end;
  } else {
    return fail(err::kInvalidParameter);
  }
  b.mode = mode;
  b.open = true;
  return m.type == memo::kDbase3 ? -b.block : b.block;
}

int64_t ReadBlobStream(Engine& engine, void* buffer, int64_t count) {
  MemoFile* m = AreaMemo(engine);
  if (!m || !m->blob.open || m->blob.mode != BlobMode::kRead || count <= 0) return 0;
  BlobDescriptor& b = m->blob;
  const int64_t size = FileSize(*m);
  count = std::min(count, size - (b.dataStart + b.position));
  if (b.length >= 0) count = std::min(count, b.length - b.position);
  if (count <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const size_t want = size_t(std::min<int64_t>(count - done, memo::kChunk));
    size_t got = 0;
    if (m->file->ReadAt(b.dataStart + b.position, out + done, want, got) != 0 || got == 0) break;
    if (b.length < 0) {
      const void* eof = std::memchr(out + done, 0x1A, got);
      if (eof) {
        got = size_t(static_cast<const uint8_t*>(eof) - (out + done));
        b.length = b.position + int64_t(got);
      }
    }
    if (b.translation < 0) b.translation = LooksLikeText(out + done, got) ? 1 : 0;
    if (b.translation == 1) base::OemToAnsiInPlace(reinterpret_cast<char*>(out + done), got);
    b.position += int64_t(got);
    done += int64_t(got);
    if (b.length >= 0 && b.position >= b.length) break;
  }
  return done;
}

int64_t WriteBlobStream(Engine& engine, void* buffer, int64_t count) {
  MemoFile* m = AreaMemo(engine);
  if (!m || !m->blob.open || m->blob.mode != BlobMode::kWrite || count <= 0) return 0;
  BlobDescriptor& b = m->blob;
  if (!b.unknownSize) count = std::min(count, b.length - b.position);
  count = std::min<int64_t>(count, INT32_MAX - memo::kHeaderSize - b.position);
  if (count <= 0) return 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  std::string chunk;
  int64_t done = 0;
  while (done < count) {
    const size_t n = size_t(std::min<int64_t>(count - done, memo::kChunk));
    chunk.assign(reinterpret_cast<const char*>(in + done), n);
    if (b.translation < 0) b.translation = LooksLikeText(in + done, n) ? 1 : 0;
    if (b.translation == 1) base::AnsiToOemInPlace(chunk.data(), n);
    if (uint16_t code = m->file->WriteAt(b.dataStart + b.position, chunk.data(), n); code != 0) {
      MemoError(engine, memo::code::kWriteFault, m->fileName + " [WriteBlobStream]");
      break;
    }
    b.position += int64_t(n);
    b.written = std::max(b.written, b.position);
    done += int64_t(n);
  }
  return done;
}

int64_t SeekBlobStream(Engine& engine, int64_t offset, int origin) {
  MemoFile* m = AreaMemo(engine);
  if (!m || !m->blob.open || m->blob.block == 0) return 0;
  BlobDescriptor& b = m->blob;
  int64_t to = b.position;
  if (origin == 0) to = offset;
  else if (origin == 1) to = b.position + offset;
  else if (origin == 2) {
    if (b.mode == BlobMode::kRead && b.length < 0) b.length = UnknownLength(*m, b.dataStart);
    if (b.mode == BlobMode::kWrite && b.unknownSize) to = b.position;
    else to = b.length + offset;
  }
  b.position = std::max<int64_t>(to, 0);
  return b.position;
}

void DestroyBlobDescriptor(Engine& engine) {
  MemoFile* m = AreaMemo(engine);
  if (!m) return;
  BlobDescriptor& b = m->blob;
  if (b.open && b.mode == BlobMode::kWrite && b.written > 0) {
    const int64_t offset = int64_t(b.block) * m->blockSize;
    if (WriteBlockHeader(*m->file, m->type, offset, b.written) != 0) {
      engine.SetError(memo::code::kWriteFault, m->fileName + " [WriteGroupHeader()]");
    }
    // The header's next-free field follows the new end, so that other
    // writers of the file append after this memo and not over it.
    const int64_t size = std::max(b.fileEnd, b.dataStart + b.written);
    m->blob = BlobDescriptor{};
    UpdateMemoHeader(engine, b.unknownSize ? -1 : size);
  } else {
    // Nothing written: the file is left as it was found.
    if (b.open && b.mode == BlobMode::kWrite && b.claimedEnd) WriteFirstField(*m->file, m->type, b.formerFirst);
    m->blob = BlobDescriptor{};
    UnlockMemo(engine);
  }
  if (engine.settings.flushAfterWrite) m->file->Flush();
}

int32_t StoreBlob(Engine& engine, int32_t block, const void* buffer, int64_t length) {
  if (length <= 0) {
    ReleaseMemo(engine, block);
    return 0;
  }
  const int32_t placed = CreateBlobDescriptor(engine, block, BlobMode::kWrite, length);
  if (placed == 0) return 0;
  // The block header and the data are adjacent: one write.
  MemoFile& m = *AreaMemo(engine);
  BlobDescriptor& b = m.blob;
  std::string bytes = BlockHeader(m.type, length);
  bytes.append(static_cast<const char*>(buffer), size_t(length));
  const int64_t at = b.dataStart - memo::kHeaderSize;
  if (m.file->WriteAt(at, bytes.data(), bytes.size()) != 0) {
    MemoError(engine, memo::code::kWriteFault, m.fileName + " [WriteBlobStream]");
    m.blob = BlobDescriptor{};
    UnlockMemo(engine);
    return 0;
  }
  const int64_t size = std::max(b.fileEnd, at + int64_t(bytes.size()));
  m.blob = BlobDescriptor{};
  UpdateMemoHeader(engine, size);
  if (engine.settings.flushAfterWrite) m.file->Flush();
  return BlockNumber(placed);
}

void ReleaseMemo(Engine& engine, int32_t block) {
  MemoFile* m = AreaMemo(engine);
  block = BlockNumber(block);
  if (!m || block == 0 || !IsDbase4(m->type) || !LockMemo(engine)) return;
  uint8_t h[8];
  size_t got = 0;
  if (m->file->ReadAt(int64_t(block) * m->blockSize, h, 8, got) == 0 && got == 8 && h[0] == 0xFF && h[1] == 0xFF) {
    const int64_t total = int32_t(base::Le32(h + 4));
    // Exactly the blocks the memo's bytes cover: a memo whose total is a
    // whole number of blocks ends where the next memo may begin.
    if (total >= memo::kHeaderSize && int64_t(block) * m->blockSize + total <= FileSize(*m) + m->blockSize) {
      Space space([&] { return MemoBlocksInUse(engine, *m, block); });
      ReleaseRun(*m, space, block, BlocksOf(total, m->blockSize));
    }
  }
  UnlockMemo(engine);
}

bool ReadMemoBytes(Engine& engine, int32_t block, std::string& bytes) {
  bytes.clear();
  if (block == 0) return true;
  if (CheckMemoArea(engine, "ReadMemoBytes")) return false;
  MemoFile& m = *AreaMemo(engine);
  BlockInfo info;
  uint16_t code = DetectBlock(m, BlockNumber(block), info);
  if (code == 0) code = ReadData(m, info, bytes);
  if (code != 0) {
    engine.SetError(code, m.fileName + " Record # " + RecordText(engine) + " [ReadMemoBytes]");
    return false;
  }
  return true;
}

// ---- Pack

namespace {

// The new memo file of a pack, written in large pieces.
struct PackTarget {
  MemoFile file;
  std::string pending;    // bytes not yet written, from pendingAt
  int64_t pendingAt = 0;
  int64_t end = 0;        // the file's size with the pending bytes
  uint16_t Spill() {
    if (pending.empty()) return 0;
    const uint16_t code = file.file->WriteAt(pendingAt, pending.data(), pending.size());
    pendingAt += int64_t(pending.size());
    pending.clear();
    return code;
  }
};

// Copies one memo from `source` to the end of `target`; the new block, 0
// with `code` set on failure.
int32_t CopyMemoData(MemoFile& source, int64_t sourceSize, int32_t block, PackTarget& target, uint16_t& code) {
  BlockInfo info;
  code = DetectBlock(source, block, info, sourceSize);
  std::string data;
  if (code == 0) code = ReadData(source, info, data);
  if (code != 0) return 0;
  const int64_t bs = target.file.blockSize;
  // A new dBASE III file's 0x1A at 512 is overwritten by the first memo.
  if (target.file.type == memo::kDbase3 && target.end == 513 && target.pending.empty()) {
    target.end = target.pendingAt = 512;
  }
  const int64_t padded = std::max<int64_t>((target.end + bs - 1) / bs * bs, bs);
  target.pending.append(size_t(padded - target.end), '\0');
  target.end = padded;
  // Text keeps the plain dBASE III form; data holding 0x1A keeps its
  // length header, or it would end at its first 0x1A.
  if (target.file.type == memo::kDbase3 && (!info.header || data.find('\x1A') == std::string::npos)) {
    data.append(2, char(dbf::kEofByte));
  } else {
    data.insert(0, BlockHeader(target.file.type == memo::kDbase3 ? 0x8B : target.file.type, int64_t(data.size())));
  }
  target.pending += data;
  target.end += int64_t(data.size());
  if (target.pending.size() >= (1u << 20) && target.Spill() != 0) {
    code = memo::code::kWriteError;
    return 0;
  }
  return int32_t(padded / bs);
}

}  // namespace

bool PackMemofile(Engine& engine) {
  const std::string operation = "PackMemofile";
  if (CheckMemoArea(engine, operation)) return false;
  WorkArea& a = *engine.Area();
  MemoFile& m = *a.memo;
  const int64_t size = FileSize(m);
  if (DiskFreeKB(FolderOf(m.fileName)) < size / 1024) {
    engine.SetError(memo::code::kPackSpace, m.fileName + " [" + operation + "]");
    return false;
  }
  const std::string newName = ForceExtension(m.fileName, "$$$");
  if (!WriteEmptyMemoFile(engine, newName, m.type, m.blockSize, operation)) return false;
  PackTarget pack;
  MemoFile& target = pack.file;
  target.fileName = newName;
  target.type = m.type;
  target.blockSize = m.blockSize;
  uint16_t code = 0;
  target.file = OpenRawFile(newName, openmode::kExclusive, code);
  if (target.file) target.file->Size(pack.end);
  pack.pendingAt = pack.end;
  if (!target.file) {
    engine.SetError(code, newName + " [" + operation + "]");
    RemoveFile(newName);
    return false;
  }
  auto abandon = [&](uint16_t c, const std::string& detail) {
    target.file.reset();
    RemoveFile(newName);
    engine.SetError(c, detail);
    return false;
  };
  struct Change {
    int32_t record;
    int field;
    std::string oldText, newText;
  };
  std::vector<Change> changes;
  const int32_t count = engine.RecCount();
  const int fields = int(a.table.fields.size());
  // The table is exclusive: the old file keeps its size, and each record is
  // read once for all its memo fields.
  const int64_t sourceSize = size;
  std::string record(a.table.recordLength, ' ');
  for (int32_t r = 1; r <= count; ++r) {
    size_t got = 0;
    if (a.table.file->ReadAt(a.table.RecordOffset(r), record.data(), record.size(), got) != 0 || got != record.size())
      return abandon(err::kDiskRead, a.table.fileName + " Record # " + std::to_string(r) + " [PackMemo]");
    for (int f = 1; f <= fields; ++f) {
      const FieldInfo& fi = a.table.fields[size_t(f - 1)];
      if (fi.type != 'M') continue;
      const std::string text = record.substr(size_t(fi.offset), fi.width);
      // Four bytes wide: the block number in binary, as the record layer reads it.
      const bool binary = fi.width == 4;
      int32_t block = 0;
      if (binary) std::memcpy(&block, text.data(), 4);
      else block = BlockOfText(text);
      if (block == 0) continue;
      const int32_t placed = CopyMemoData(m, sourceSize, BlockNumber(block), pack, code);
      if (placed == 0) {
        if (code == memo::code::kInvalidAddress) {
          return abandon(code, m.fileName + " Memo block # " + std::to_string(block) + " Record # " +
                                   std::to_string(r) + " [PackMemo]");
        }
        return abandon(code, m.fileName + " [AppendFrom/CopyTo]");
      }
      std::string placedText = IntToStrWidth(placed, fi.width);
      if (binary) placedText.assign(reinterpret_cast<const char*>(&placed), 4);
      changes.push_back({r, f, text, placedText});
    }
  }
  if (pack.Spill() != 0) return abandon(memo::code::kWriteError, m.fileName + " [AppendFrom/CopyTo]");
  int64_t newSize = 0;
  target.file->Size(newSize);
  code = WriteFirstField(*target.file, target.type,
                         uint32_t(std::max<int64_t>((newSize + target.blockSize - 1) / target.blockSize, 1)));
  if (code == 0) code = target.file->Flush();
  if (code != 0) return abandon(memo::code::kWriteFault, newName + " [PackMemo]");
  target.file.reset();
  // The records take the new numbers before the new file takes the old
  // name; a failure puts back the numbers already changed.
  for (size_t i = 0; i < changes.size(); ++i) {
    engine.Poke(changes[i].newText, changes[i].field, changes[i].record);
    if (engine.ErrorCode() != 0) {
      const uint16_t failed = engine.ErrorCode();
      for (size_t j = 0; j < i; ++j) engine.Poke(changes[j].oldText, changes[j].field, changes[j].record);
      RemoveFile(newName);
      engine.SetError(failed, m.fileName + " [PackMemofile]");
      return false;
    }
  }
  FlushFile(engine, *a.table.file);
  const std::string name = m.fileName;
  m.file.reset();
  const uint16_t renamed = RenameFile(newName, name);
  if (renamed != 0) {
    // The old file still holds every memo under its old numbers: the
    // records take them back and the new file goes.
    for (const Change& c : changes) engine.Poke(c.oldText, c.field, c.record);
    FlushFile(engine, *a.table.file);
    RemoveFile(newName);
  }
  uint16_t mode = engine.settings.network && !a.exclusive ? openmode::kShared : openmode::kExclusive;
  if (engine.settings.openModeOverride != 0xFFFF) mode = engine.settings.openModeOverride;
  m.file = OpenRawFile(name, mode, code);
  if (!m.file) {
    a.memo.reset();
    engine.SetError(code, "Memo file not found: " + name + " [PackMemofile]");
    return false;
  }
  m.blob = BlobDescriptor{};
  m.locked = false;
  if (renamed != 0) {
    engine.SetError(renamed, "Cannot replace " + name + " by " + newName + " [PackMemofile]");
    return false;
  }
  return engine.ErrorCode() == 0;
}

}  // namespace dbase
