// The book archive's messages under a reader's locale: the C library's
// locale set as Qt sets it from the environment (German: a decimal comma)
// changes no number the archive layer writes.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "base/streams.h"
#include "platform/base/ZipArchive.h"
#include "support/bookbuilder.h"

namespace {

// The central directory header of `name` in `zip`.
size_t CentralHeader(const std::string& zip, const std::string& name) {
  for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4))
    if (zip.compare(at + 46, name.size(), name) == 0) return at;
  return std::string::npos;
}

}  // namespace

TEST(ArchiveLocale, ASizeInAMessageKeepsItsDecimalPoint) {
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (!german) german = std::setlocale(LC_ALL, "de_DE.utf8");
  ASSERT_NE(german, nullptr) << "the machine has no German locale";
  testsupport::TempDir dir;
  std::string zip = testsupport::BookBuilder().Add("settings.dat", "BookTitle=Bounded\r\n").Bytes("pw");
  const size_t h = CentralHeader(zip, "settings.dat");
  ASSERT_NE(h, std::string::npos);
  const uint32_t declared = 17u << 20;  // more than a text member may have
  for (int i = 0; i < 4; ++i) zip[h + 24 + i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
  base::WriteWholeFile(dir.File("book.zip"), zip);
  std::string message;
  try {
    platform::ZipArchive archive;
    archive.Open(dir.File("book.zip"), "pw");
    base::MemoryStream out;
    archive.Extract(archive.FindFirst("settings.dat"), out);
  } catch (const platform::ArchiveError& e) {
    message = e.what();
  }
  std::setlocale(LC_ALL, "C");
  EXPECT_NE(message.find("17.8 MB"), std::string::npos) << message;
}
