// The reader's own road for stored and deflated entries, plain or with the
// traditional password method (long ones decrypted on a thread ahead of the
// inflating), against libzip on archives made by real tools: Info-ZIP's zip
// and 7-Zip, stored and deflated, with data descriptors, plain and appended to
// an executable. Both roads must give every member byte for byte, and refuse
// the same damage.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "base/streams.h"
#include "platform/base/ZipArchive.h"
#include "support/bookbuilder.h"

using testsupport::TempDir;

namespace {
const std::string kPassword = "abcdefghijklmnopqrstuvwxyzabcdefghijklm";

// Members of every size class: empty, a few bytes, one piece, several pieces
// (past the length decrypted ahead), compressible and not.
std::map<std::string, std::string> Members() {
  std::mt19937 rng(7);
  auto noise = [&](size_t n) {
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
  };
  std::string text;
  while (text.size() < 400000) text += "Line " + std::to_string(rng() % 100000) + " of a book's text.\r\n";
  return {{"empty.txt", ""},
          {"small.cfg", "TocEntry=One\r\n"},
          {"piece.kzv", noise(20000)},
          {"long.dat", text},
          {"noise.jpg", noise(300000)},
          {"edge.ogg", noise(128 * 1024)}};
}

struct Made {
  std::string label;
  std::string path;
};

// The members written by each tool, into `dir`.
std::vector<Made> MakeArchives(const TempDir& dir, const std::map<std::string, std::string>& members) {
  std::filesystem::create_directory(dir.File("src"));
  std::vector<std::string> files;
  for (const auto& [name, bytes] : members) {
    base::WriteWholeFile(dir.File("src/" + name), bytes);
    files.push_back(dir.File("src/" + name));
  }
  const std::vector<std::pair<std::string, std::vector<std::string>>> tools = {
      {"zip deflated", {"zip", "-q", "-X", "-j", "-P", kPassword}},
      {"zip stored", {"zip", "-q", "-X", "-j", "-0", "-P", kPassword}},
      {"zip descriptors", {"zip", "-q", "-X", "-j", "-fd", "-P", kPassword}},
      {"zip plain", {"zip", "-q", "-X", "-j"}},
      {"7z deflated", {"7z", "a", "-bd", "-tzip", "-mem=ZipCrypto", "-mx=5", "-p" + kPassword}},
      {"7z stored", {"7z", "a", "-bd", "-tzip", "-mem=ZipCrypto", "-mx=0", "-p" + kPassword}}};
  std::vector<Made> made;
  for (const auto& [label, command] : tools) {
    std::string path = dir.File(std::to_string(made.size()) + ".zip");
    std::vector<std::string> argv = command;
    argv.push_back(path);
    argv.insert(argv.end(), files.begin(), files.end());
    std::string output;
    EXPECT_EQ(testsupport::Run(argv, &output), 0) << label << output;
    made.push_back({label, path});
    // The same behind an executable, once with offsets counted from the
    // executable's start and once from the archive's own.
    std::string zip;
    base::ReadWholeFile(path, zip);
    const std::string stub(4099, '\x90');
    for (int64_t bias : {int64_t{0}, static_cast<int64_t>(stub.size())}) {
      std::string exe = path + ".exe" + std::to_string(bias);
      base::WriteWholeFile(exe, testsupport::AppendArchive(stub, zip, bias));
      made.push_back({label + " appended, bias " + std::to_string(bias), exe});
    }
  }
  return made;
}

// What a road gives for entry `i`: its bytes, or "error: " and the message.
template <typename Road>
std::string Outcome(Road road, int i) {
  base::MemoryStream m;
  try {
    road(i, m);
    return m.Bytes();
  } catch (const platform::ArchiveError& e) {
    return std::string("error: ") + e.what();
  }
}

std::string Own(const std::string& path, const std::string& name, const std::string& password = kPassword) {
  platform::ZipArchive zip;
  zip.Open(path, password);
  const int i = zip.FindFirst(name);
  return Outcome([&](int k, base::Stream& out) { zip.Extract(k, out); }, i);
}

std::string Libzip(const std::string& path, const std::string& name, const std::string& password = kPassword) {
  platform::ZipArchive zip;
  zip.Open(path, password);
  const int i = zip.FindFirst(name);
  return Outcome([&](int k, base::Stream& out) { zip.ExtractWithLibzip(k, out); }, i);
}

bool IsError(const std::string& outcome) { return outcome.rfind("error: ", 0) == 0; }

// Equal outcomes; a difference is told in a line, not as two dumps of
// hundreds of kilobytes.
testing::AssertionResult Same(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return testing::AssertionFailure() << "got " << got.size() << " bytes (" << got.substr(0, 200) << "), want "
                                     << want.size() << ", first difference at " << at;
}
}  // namespace

TEST(ArchiveRoads, EveryMemberOfRealArchivesComesOutTheSameBothWays) {
  TempDir dir;
  const auto members = Members();
  for (const auto& made : MakeArchives(dir, members)) {
    platform::ZipArchive zip;
    zip.Open(made.path, kPassword);
    ASSERT_EQ(zip.Names().size(), members.size()) << made.label;
    for (int i = 0; i < static_cast<int>(zip.Names().size()); ++i) {
      const std::string& name = zip.Names()[static_cast<size_t>(i)];
      const std::string own = Outcome([&](int k, base::Stream& out) { zip.Extract(k, out); }, i);
      EXPECT_TRUE(Same(own, members.at(name))) << made.label << ": " << name;
      EXPECT_TRUE(Same(Outcome([&](int k, base::Stream& out) { zip.ExtractWithLibzip(k, out); }, i), own))
          << made.label << ": " << name;
    }
    // Into a stream that already holds bytes (the output then goes through
    // a buffer): appended after them.
    base::MemoryStream m;
    m.Write("head", 4);
    zip.Extract(zip.FindFirst("noise.jpg"), m);
    EXPECT_TRUE(Same(m.Bytes(), "head" + members.at("noise.jpg"))) << made.label;
  }
}

TEST(ArchiveRoads, AWrongPasswordIsRefusedBothWays) {
  TempDir dir;
  const auto members = Members();
  for (const auto& made : MakeArchives(dir, members)) {
    if (made.label.find("plain") != std::string::npos) continue;
    for (const auto& [name, bytes] : members) {
      // An empty member has nothing but its check byte to tell a wrong
      // password, which one password in 256 passes.
      if (bytes.empty()) continue;
      EXPECT_TRUE(IsError(Own(made.path, name, "not the password"))) << made.label << ": " << name;
      EXPECT_TRUE(IsError(Libzip(made.path, name, "not the password"))) << made.label << ": " << name;
    }
    EXPECT_NE(Own(made.path, "small.cfg", "").find("No password provided"), std::string::npos) << made.label;
  }
}

// Damage as a table: each case changes the archive's bytes for one member;
// both roads must refuse it, ours with the reason given.
TEST(ArchiveRoads, DamagedMembersAreRefusedBothWays) {
  TempDir dir;
  const auto members = Members();
  std::vector<Made> made = MakeArchives(dir, members);
  struct Case {
    const char* what;
    const char* says;  // in our message
    std::function<void(std::string& zip, const testsupport::MemberRecords& r)> damage;
  };
  const std::vector<Case> cases = {
      // The CRC's low byte: the password check (its high byte) still passes.
      {"CRC changed", "CRC error",
       [](std::string& zip, const testsupport::MemberRecords& r) {
         zip[r.central + 16] = static_cast<char>(zip[r.central + 16] ^ 0x01);
         zip[r.local + 14] = static_cast<char>(zip[r.local + 14] ^ 0x01);
       }},
      {"bytes flipped in the middle", "",
       [](std::string& zip, const testsupport::MemberRecords& r) {
         for (size_t i = 0; i < 8; ++i) zip[r.data + r.compressedSize / 2 + i] ^= 0x5A;
       }},
      {"bytes flipped in the last piece", "",
       [](std::string& zip, const testsupport::MemberRecords& r) {
         for (size_t i = 1; i <= 8; ++i) zip[r.data + r.compressedSize - 40 - i] ^= 0x5A;
       }},
      // A method neither road knows: refused before libzip opens the entry
      // (opening it leaked what libzip had set up for it).
      {"unknown method", "not supported",
       [](std::string& zip, const testsupport::MemberRecords& r) {
         zip[r.central + 11] = zip[r.local + 9] = 3;  // method 768
         zip[r.central + 10] = zip[r.local + 8] = 0;
       }},
      // The directory declares half the data: the member ends early.
      {"truncated", "",
       [](std::string& zip, const testsupport::MemberRecords& r) {
         const uint32_t half = r.compressedSize / 2;
         for (int i = 0; i < 4; ++i) zip[r.central + 20 + i] = static_cast<char>((half >> (8 * i)) & 0xFF);
       }},
  };
  for (const auto& m : made) {
    if (m.label.find("appended") != std::string::npos) continue;  // the roads to the bytes are proven above
    std::string zip;
    base::ReadWholeFile(m.path, zip);
    for (const char* name : {"piece.kzv", "long.dat", "noise.jpg"}) {
      const auto r = testsupport::FindMember(zip, name);
      ASSERT_TRUE(r.found) << m.label << ": " << name;
      for (const auto& c : cases) {
        std::string damaged = zip;
        c.damage(damaged, r);
        const std::string path = dir.File("damaged.zip");
        std::filesystem::remove(path);
        base::WriteWholeFile(path, damaged);
        const std::string own = Own(path, name), theirs = Libzip(path, name);
        const std::string where = m.label + ": " + name + ": " + c.what;
        EXPECT_TRUE(IsError(own)) << where;
        EXPECT_TRUE(IsError(theirs)) << where;
        EXPECT_NE(own.find(name), std::string::npos) << where << ": " << own;
        if (*c.says) {
          EXPECT_NE(own.find(c.says), std::string::npos) << where << ": " << own;
        }
        // The other members are untouched.
        EXPECT_TRUE(Same(Own(path, "small.cfg"), members.at("small.cfg"))) << where;
      }
    }
  }
}
