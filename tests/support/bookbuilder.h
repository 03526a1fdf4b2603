// Books for tests, made with a real ZIP tool: Info-ZIP's zip, deflating and
// encrypting every member with the traditional password method, in the order
// the members are given.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs a program with arguments (no shell); returns its exit status.
int Run(const std::vector<std::string>& argv, std::string* output = nullptr);

struct Member {
  std::string name;   // bare name as stored
  std::string bytes;  // content
};

class BookBuilder {
 public:
  BookBuilder& Add(std::string name, std::string bytes) {
    members_.push_back({std::move(name), std::move(bytes)});
    return *this;
  }
  // Writes the archive to `path` with `password` (empty: no encryption).
  void Build(const std::string& path, const std::string& password) const;
  // The archive's bytes.
  std::string Bytes(const std::string& password) const;

 private:
  std::vector<Member> members_;
};

// `stub` followed by `archive`, with every stored offset (the central
// directory's and each entry's local header) increased by `bias`. A bias of
// stub.size() gives correct absolute offsets; 0 leaves them relative to the
// archive's own start; anything larger makes them point past the data.
std::string AppendArchive(const std::string& stub, std::string archive, int64_t bias);

// Where a member's records lie in a plain archive (not shifted, not zip64):
// its central directory header, its local header and its data.
struct MemberRecords {
  bool found = false;
  size_t central = 0, local = 0, data = 0;
  uint32_t compressedSize = 0;
};
MemberRecords FindMember(const std::string& archive, const std::string& name);

}  // namespace testsupport
