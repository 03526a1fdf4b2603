// Find records: encoding, the link rule and the LIST reply parser. The record
// layout is described in finddata.h.
#include "platform/myftp/finddata.h"

#include "base/wildcard.h"

#include <cstdio>
#include <cstring>

namespace myftp {

namespace {

// Turns the text of a LIST reply into fixed-size find records and writes such records out as
// bytes. ParseListing feeds the reply to a ListingReader, whose TakeLine decides where a line ends
// and whose ParseEntryLine picks the DOS or the Unix parser by the first character. Both parsers
// peel fields off the front of a string view and hand the name to StoreName, which also puts a
// link's tail where SymbolicLink looks for it. ParseListLine runs the same two parsers on a single
// line.
void PutLe(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits off the next run of non-blank characters; `rest` keeps what follows.
std::string_view NextField(std::string_view& rest) {
  size_t i = 0;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  size_t start = i;
  while (i < rest.size() && !IsBlank(rest[i])) ++i;
  std::string_view field = rest.substr(start, i - start);
  // The blank that ended the field stays in `rest`; ParseUnixLine counts on it when it cuts one
  // character before the name.
  rest.remove_prefix(i);
  return field;
}

std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

bool AllDigits(std::string_view s) {
  // Nineteen digits reach at most 9999999999999999999, which fits in 64 bits, so ToNumber cannot
  // overflow on text accepted here.
  if (s.empty() || s.size() > 19) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

uint64_t ToNumber(std::string_view s) {
  uint64_t v = 0;
  for (char c : s) v = v * 10 + static_cast<uint64_t>(c - '0');
  return v;
}

// Puts the name, and for a link "-> target" after its zero, into the record.
// Refuses names that do not fit.
bool StoreName(FindData& data, std::string_view name, std::string_view linkTarget, bool isLink) {
  // At most 259 characters pass, so the zero-filled array keeps a terminating zero after the name.
  if (name.empty() || name.size() >= kFindNameSize || name.find('\0') != std::string_view::npos)
    return false;
  std::memcpy(data.fileName.data(), name.data(), name.size());
  if (isLink) {
    std::string tail = "-> ";
    tail += linkTarget;
    size_t room = kFindNameSize - name.size() - 2;  // keep a closing zero
    size_t n = std::min(room, tail.size());
    std::memcpy(data.fileName.data() + name.size() + 1, tail.data(), n);
  }
  return true;
}

std::optional<FindData> ParseUnixLine(std::string_view line) {
  std::string_view rest = line;
  std::string_view perms = NextField(rest);
  if (perms.size() < 10) return std::nullopt;
  char kind = perms[0];
  if (kind != 'd' && kind != '-' && kind != 'l') return std::nullopt;
  NextField(rest);                              // link count
  NextField(rest);                              // owner
  std::string_view group = NextField(rest);
  std::string_view size = NextField(rest);
  // Some servers leave out the group: the "size" is then the month.
  if (!AllDigits(size) && AllDigits(group)) {
    // In "-rw-r--r-- 1 ftp 512 Jan 5 10:00 a.txt" the group reads "512" and the size "Jan". `rest`
    // moves back to start at "Jan", so the steps below meet the month again; this works because
    // the fields are views into `line`.
    rest = std::string_view(size.data(), line.data() + line.size() - size.data());
    size = group;
  }
  if (!AllDigits(size)) return std::nullopt;
  // The date is only stepped over, so the record's three times stay 0.
  NextField(rest);  // month
  NextField(rest);  // day
  std::string_view timeOrYear = NextField(rest);
  if (timeOrYear.empty() || rest.empty()) return std::nullopt;
  std::string_view name = rest.substr(1);  // exactly one blank separates the name
  FindData data;
  data.attributes = kind == 'd' ? kAttrDirectory : kAttrNormal;
  data.size = ToNumber(size);
  std::string_view target;
  if (kind == 'l') {
    size_t arrow = name.find(" -> ");
    if (arrow != std::string_view::npos) {
      target = name.substr(arrow + 4);
      name = name.substr(0, arrow);
    }
  }
  if (!StoreName(data, name, target, kind == 'l')) return std::nullopt;
  return data;
}

std::optional<FindData> ParseDosLine(std::string_view line) {
  std::string_view rest = line;
  std::string_view date = NextField(rest);
  // "01-01-26" has its dashes at 2 and 5; "2026-01-01" has a digit at 2 and is refused.
  if (date.size() < 8 || date[2] != '-' || date[5] != '-') return std::nullopt;
  std::string_view time = NextField(rest);
  if (time.size() < 4 || time.find(':') == std::string_view::npos) return std::nullopt;
  std::string_view sizeOrDir = NextField(rest);
  FindData data;
  if (sizeOrDir == "<DIR>") {
    data.attributes = kAttrDirectory;
  } else if (AllDigits(sizeOrDir)) {
    data.size = ToNumber(sizeOrDir);
  } else {
    return std::nullopt;
  }
  // A whole run of blanks is padding here, so unlike in the Unix form a name cannot keep leading
  // blanks.
  std::string_view name = SkipBlanks(rest);
  if (!StoreName(data, name, {}, false)) return std::nullopt;
  return data;
}

}  // namespace

std::string FindData::Name() const {
  size_t n = 0;
  while (n < fileName.size() && fileName[n] != '\0') ++n;
  return std::string(fileName.data(), n);
}

std::string EncodeFindData(const FindData& data) {
  std::string out;
  out.reserve(kFindDataSize);
  PutLe(out, data.attributes, 4);
  PutLe(out, data.creationTime, 8);
  PutLe(out, data.lastAccessTime, 8);
  PutLe(out, data.lastWriteTime, 8);
  // The high half goes first, each half little-endian: a size of 4294967301 gives 01 00 00 00,
  // then 05 00 00 00.
  PutLe(out, data.size >> 32, 4);
  PutLe(out, data.size & 0xFFFFFFFFu, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  out.append(data.fileName.data(), data.fileName.size());
  out.append(data.alternateName.data(), data.alternateName.size());
  out.append(2, '\0');
  return out;
}

bool WriteFindData(const std::string& path, const FindData& data) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return false;
  std::string bytes = EncodeFindData(data);
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered bytes and can fail by itself; it stands before `ok` so that the file
  // is closed even after a short write.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool SymbolicLink(const FindData& data) {
  const auto& name = data.fileName;
  size_t zero = 0;
  while (zero < name.size() && name[zero] != '\0') ++zero;
  // A name that runs to the last byte leaves no room for a tail.
  if (zero + 1 >= name.size()) return false;
  size_t start = zero + 1;
  size_t end = start;
  while (end < name.size() && name[end] != '\0') ++end;
  std::string_view tail(name.data() + start, end - start);
  return tail.size() > 2 && tail.substr(0, 3) == "-> ";
}

std::optional<FindData> ParseListLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty()) return std::nullopt;
  if (line[0] >= '0' && line[0] <= '9') return ParseDosLine(line);
  return ParseUnixLine(line);
}

// Trims nothing, unlike ParseListLine, so a stray CR stays in the name for the caller to see.
std::optional<FindData> ListingReader::ParseEntryLine(std::string_view line) {
  if (line.empty()) return std::nullopt;
  if (line[0] >= '0' && line[0] <= '9') return ParseDosLine(line);
  return ParseUnixLine(line);
}

bool ListingReader::TakeLine() {
  const bool crlf = line_.size() >= 2 && line_[line_.size() - 2] == '\r';
  if (end_ == End::Unknown) end_ = crlf ? End::CrLf : End::Lf;
  // `line_` is left whole, so Feed goes on adding to it: after a CR LF first line, "a\nb\r\n"
  // comes out as one line holding the LF.
  if (end_ == End::CrLf && !crlf) return false;
  line_.resize(line_.size() - (crlf ? 2 : 1));
  return true;
}

std::vector<FindData> ParseListing(std::string_view reply) {
  std::vector<FindData> entries;
  ListingReader reader;
  auto keep = [&entries](const FindData& e) { entries.push_back(e); };
  reader.Feed(reply, keep);
  // The reader holds each entry back until the next line arrives, so without this call the last
  // one would be lost.
  reader.Finish(keep);
  return entries;
}

bool MatchesMask(std::string_view mask, std::string_view name) {
  // "*.*" is settled here because as a plain wildcard it would miss names without a dot.
  if (mask.empty() || mask == "*" || mask == "*.*") return true;
  return base::WildcardMatch(name, mask, false);
}

}  // namespace myftp
