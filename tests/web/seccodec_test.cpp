// The form filler's ".sec" file and its labels.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "base/streams.h"
#include "web/logic/seccodec.h"

namespace {

// Checks the text form of the form filler's twenty snippets, its file on disk, and the string that
// names the file and its labels. Each snippet takes one line, with 0xE7 in place of its own line
// breaks, so a snippet's position is its line number. The file tests save and load through the
// same encoding in a temporary folder, where counting the entries shows whether anything was left
// behind.
const std::string E7 = "\xE7";

TEST(SecCodec, RoundTripsSnippetsThroughTwentyLines) {
  struct Case {
    const char* what;
    std::string value;
    std::string stored;     // the value's line in the file
    std::string readBack;
  } cases[] = {
      {"plain", "John", "John", "John"},
      {"two lines", "line one\r\nline two", "line one" + E7 + "line two", "line one\r\nline two"},
      {"own 0xE7 comes back as a break", "a" + E7 + "b", "a" + E7 + "b", "a\r\nb"},
      {"lone LF does not shift later lines", "a\nb", "a" + E7 + "b", "a\r\nb"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    web::Snippets values;
    values[0] = c.value;
    values[19] = "last";
    std::string file = web::EncodeSec(values);
    std::string expected = c.stored + "\r\n";
    // Eighteen empty lines, which with the first and the last make twenty.
    for (int i = 1; i < 19; ++i) expected += "\r\n";
    expected += "last\r\n";
    EXPECT_EQ(file, expected) << c.what;
    web::Snippets back = web::DecodeSec(file);
    EXPECT_EQ(back[0], c.readBack) << c.what;
    EXPECT_EQ(back[19], "last") << c.what;
  }
}

TEST(SecCodec, ReadsTheFirstTwentyLinesAndLeavesMissingOnesEmpty) {
  std::string many;
  // Five lines more than there are places; v21 to v25 are dropped.
  for (int i = 1; i <= 25; ++i) many += 'v' + std::to_string(i) + "\r\n";
  web::Snippets v = web::DecodeSec(many);
  EXPECT_EQ(v[0], "v1");
  EXPECT_EQ(v[19], "v20");
  // A bare LF also ends a line, and the last line needs no break.
  web::Snippets few = web::DecodeSec("a\nb");
  EXPECT_EQ(few[1], "b");
  EXPECT_EQ(few[2], "");
}

TEST(SecCodec, FileIsWrittenWholeAndABigOneIsReadBounded) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  auto path = web::SecFilePath(folder, "forms");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, folder + "/forms.sec");
  // Another extension is replaced, not added to.
  EXPECT_EQ(*web::SecFilePath(folder, "forms.txt"), folder + "/forms.sec");
  for (const char* bad : {"", "..", "a/b.sec", "*.sec"}) EXPECT_FALSE(web::SecFilePath(folder, bad)) << bad;

  // Missing: all empty.
  EXPECT_EQ(web::LoadSectionValues(*path)[0], "");
  web::Snippets values;
  values[3] = "x\r\ny";
  ASSERT_TRUE(web::SaveSectionValues(*path, values));
  EXPECT_EQ(web::LoadSectionValues(*path)[3], "x\r\ny");
  // Only forms.sec itself may be in the folder after a save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // no leftovers

  // A rename that fails (a folder holds the name) leaves no part file.
  const std::string blocked = folder + "/blocked.sec";
  std::filesystem::create_directory(blocked);
  EXPECT_FALSE(web::SaveSectionValues(blocked, values));
  // The two entries are forms.sec and the folder blocked.sec.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
  // Saving does not create a missing folder; it reports failure.
  EXPECT_FALSE(web::SaveSectionValues(folder + "/missing/x.sec", values));

  // 10 MB in one line: read only up to the bound.
  {
    // The inner block closes the stream, so all the bytes are on disk before the file is read
    // back.
    std::ofstream big(*path, std::ios::binary);
    std::string chunk(1 << 20, 'z');
    for (int i = 0; i < 10; ++i) big << chunk;
  }
  web::Snippets cut = web::LoadSectionValues(*path);
  // The text has no line break, so the first snippet gets everything up to the bound and the
  // second nothing.
  EXPECT_EQ(cut[0].size(), web::kMaxSecBytes);
  EXPECT_EQ(cut[1], "");
}

TEST(DoSections, CutsFileNameAndAtMostTwentyLabels) {
  std::string spec = "forms.sec";
  // Twenty-five labels, L1 to L25, of which L20 is the last one kept.
  for (int i = 1; i <= 25; ++i) spec += E7 + 'L' + std::to_string(i);
  web::Sections s = web::DoSections(spec);
  EXPECT_EQ(s.fileName, "forms.sec");
  EXPECT_EQ(s.Count(), 20);
  EXPECT_EQ(s.labels[19], "L20");

  struct Case {
    std::string spec;
    std::string file;
    int count;
    std::string last;
  } cases[] = {
      {"forms", "forms", 0, ""},
      {"forms" + E7 + "Name" + E7 + "Mail", "forms", 2, "Mail"},
      {"forms" + E7 + "Name" + E7, "forms", 1, "Name"},          // empty rest: no label
      {"forms" + E7 + "Name" + E7 + E7 + "Mail", "forms", 1, "Name"},  // ends at the first empty one
  };
  for (const Case& c : cases) {
    web::Sections t = web::DoSections(c.spec);
    EXPECT_EQ(t.fileName, c.file);
    EXPECT_EQ(t.Count(), c.count) << c.spec;
    // With no labels, the index below would be -1.
    if (c.count) {
      EXPECT_EQ(t.labels[c.count - 1], c.last);
    }
  }
}

}  // namespace
