/*
 * Builds password-protected archives by running the zip program on files in a temporary folder,
 * and reads or edits the resulting bytes directly. Build() writes the members out, passes their
 * paths to Run() and throws if zip fails; Bytes() does the same in a folder of its own and returns
 * the file's content. The functions after that walk the central directory from the end record,
 * which they expect in the last 22 bytes, so an archive with a comment does not suit them.
 */
#include "support/bookbuilder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "base/byteorder.h"
#include "base/streams.h"

namespace testsupport {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "vantle-test-XXXXXX").string();
  // mkdtemp() writes the chosen name over the X's, so it needs the string's own writable buffer.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  // With an error_code, remove_all() reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

int Run(const std::vector<std::string>& argv, std::string* output) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    close(pipefd[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if execvp() failed. _exit() skips the exit handlers and buffers copied from the
    // test process.
    _exit(127);
  }
  // The parent's write end must be closed first, or read() would never see the end of the output.
  close(pipefd[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BookBuilder::Build(const std::string& path, const std::string& password) const {
  TempDir src;
  // -j stores bare names, since the members are passed by their full paths in the temporary
  // folder.
  std::vector<std::string> argv = {"zip", "-q", "-X", "-j", "-9"};
  if (!password.empty()) {
    argv.push_back("-P");
    argv.push_back(password);
  }
  std::error_code ec;
  // zip adds to an archive that already exists, so an old one has to go first.
  fs::remove(path, ec);
  argv.push_back(path);
  for (const auto& m : members_) {
    std::string file = src.File(m.name);
    if (!base::WriteWholeFile(file, m.bytes)) throw std::runtime_error("cannot write " + file);
    argv.push_back(file);
  }
  std::string out;
  if (Run(argv, &out) != 0) throw std::runtime_error("zip failed: " + out);
}

std::string BookBuilder::Bytes(const std::string& password) const {
  TempDir dir;
  std::string path = dir.File("book.zip");
  Build(path, password);
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}

namespace {
uint32_t Get32(const std::string& b, size_t at) { return base::Le32(b.data() + at); }
uint16_t Get16(const std::string& b, size_t at) { return base::Le16(b.data() + at); }
void Put32(std::string& b, size_t at, uint32_t v) { base::PutLe32(b.data() + at, v); }
}  // namespace

std::string AppendArchive(const std::string& stub, std::string archive, int64_t bias) {
  if (archive.size() < 22) throw std::runtime_error("not an archive");
  size_t end = archive.size() - 22;
  if (Get32(archive, end) != 0x06054b50) throw std::runtime_error("archive has a comment");
  uint16_t entries = Get16(archive, end + 10);
  uint32_t cdOffset = Get32(archive, end + 16);
  size_t p = cdOffset;
  for (uint16_t i = 0; i < entries; ++i) {
    if (Get32(archive, p) != 0x02014b50) throw std::runtime_error("bad central directory");
    // Offset 42 holds the position of the entry's local header.
    Put32(archive, p + 42, static_cast<uint32_t>(Get32(archive, p + 42) + bias));
    // A central header is 46 fixed bytes followed by name, extra field and comment, whose lengths
    // lie at 28, 30 and 32.
    p += 46 + Get16(archive, p + 28) + Get16(archive, p + 30) + Get16(archive, p + 32);
  }
  Put32(archive, end + 16, static_cast<uint32_t>(cdOffset + bias));
  return stub + archive;
}

MemberRecords FindMember(const std::string& archive, const std::string& name) {
  MemberRecords r;
  if (archive.size() < 22) return r;
  const size_t end = archive.size() - 22;
  size_t p = Get32(archive, end + 16);
  for (uint16_t i = 0, n = Get16(archive, end + 10); i < n && p + 46 <= archive.size(); ++i) {
    const size_t nameLen = Get16(archive, p + 28);
    if (archive.compare(p + 46, nameLen, name) == 0 && nameLen == name.size()) {
      r.found = true;
      r.central = p;
      r.local = Get32(archive, p + 42);
      // The data starts after the local header's own name and extra field; that extra field can
      // differ in length from the central one.
      r.data = r.local + 30 + Get16(archive, r.local + 26) + Get16(archive, r.local + 28);
      r.compressedSize = Get32(archive, p + 20);
      return r;
    }
    p += 46 + nameLen + Get16(archive, p + 30) + Get16(archive, p + 32);
  }
  return r;
}

}  // namespace testsupport
