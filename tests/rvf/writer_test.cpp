#include <gtest/gtest.h>

#include <filesystem>

#include "base/streams.h"
#include "base/strings.h"
#include "fixture_lang.h"
#include "rvf/RVDump.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVItem.h"
#include "rvf/RVLabelItem.h"
#include "rvf/RVNote.h"
#include "rvf/RichText.h"

using namespace rvf;
namespace fs = std::filesystem;

namespace {
const fs::path kFixtures = fs::path(VANTLE_SOURCE_DIR) / "tests/rvf/fixtures";

std::string Fixture(const std::string& name) {
  std::string src;
  EXPECT_TRUE(base::ReadWholeFile((kFixtures / (name + ".rvft")).string(), src)) << name;
  return rvftest::CompileFixture(src);
}

// A document of the notes viewer kind (integer tags), writing no sections.
struct Doc {
  TRVStyle style;
  TCustomRichText rich{&style};
  explicit Doc(uint32_t rvfOptions = 0) { rich.RVFOptions = rvfOptions; }
  TCustomRVData& d() { return rich.RVData(); }
  std::string Save() {
    base::MemoryStream m;
    EXPECT_TRUE(rich.SaveRVFStream(m));
    return m.Bytes();
  }
};

std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}
}  // namespace

TEST(RVFWriter, TextRunsAndCheckpoints) {
  Doc empty;
  EXPECT_EQ(empty.Save(), "");  // not even the version record

  Doc three;
  for (const char* t : {"A", "B", "C"}) three.d().AppendText(t, 0, RVTag::Integer(0), 0);
  EXPECT_EQ(three.Save(), Lines({"-8 1 3", "0 3 0 0 0 0", "A", "B", "C"}));

  // A checkpoint ends the run and comes first; a continuing item writes
  // paragraph -1 and stands alone; the checkpoint after the last item is last.
  Doc cp;
  cp.d().AppendText("A", 0, RVTag::Integer(0), 0);
  cp.d().AppendCheckpoint("mark", true, RVTag::Integer(5));
  cp.d().AppendText("B", 0, RVTag::Integer(0), 0);
  cp.d().AppendText("C", 1, RVTag::Integer(7), -1);
  cp.d().AppendCheckpoint("end", false, RVTag::Integer(0));
  EXPECT_EQ(cp.Save(), Lines({"-8 1 3", "0 1 0 0 0 0", "A", "-2 1 0 0 0 5 1 0", "mark", "0 1 0 0 0 0",
                              "B", "1 1 -1 1 0 7", "C", "-2 1 0 0 0 0 0 0", "end"}));
}

TEST(RVFWriter, SixteenBitText) {
  Doc hex;
  hex.style.TextStyles[0].Unicode = true;
  hex.d().AppendText(std::string("A\0\x01\x04", 4), 0, RVTag::Integer(0), 0);
  hex.d().ItemObject(0)->ItemFlags |= rvifUnicode;
  EXPECT_EQ(hex.Save(), Lines({"-8 1 3", "0 1 0 8 3 0", "41000104"}));
  hex.rich.RVFOptions = rvfoSaveBinary;
  EXPECT_EQ(hex.Save(), Lines({"-8 1 3", "0 1 0 8 0 0"}) + std::string("A\0\x01\x04\x29\x20", 6));
}

TEST(RVFWriter, LabelsSequencesAndNotes) {
  Doc d;
  ASSERT_TRUE(d.rich.LoadRVFStream(*std::make_unique<base::MemoryStream>(Lines(
      {"-8 1 3", "-200 6 0 0 0 0 0", "Cap", "0", "20", "1", "protect", "l", "-202 11 0 0 0 0 0", "Fig",
       "2", "1", "27", "0", "0", "0", "no-protect", "s", "(%s)", "hint=h"}))));
  auto note = std::make_unique<TRVFootnoteItemInfo>(&d.d());
  note->StyleNo = -203;
  d.d().AppendItem("n", std::move(note));
  EXPECT_EQ(d.Save(),
            Lines({"-8 1 3", "-200 6 0 0 0 0 0", "Cap", "0", "20", "1", "protect", "l",
                   "-202 11 0 0 0 0 0", "Fig", "2", "1", "27", "0", "0", "0", "no-protect", "s",
                   "(%s)", "hint=h", "-203 8 0 0 0 0 0", "0", "0", "0", "no-protect", "0", "0", "n", ""}));
}

TEST(RVFWriter, OneLineValuesKeepTheRecordShape) {
  Doc d;
  auto label = std::make_unique<TRVLabelItemInfo>(&d.d());
  label->StyleNo = -200;
  label->Text = "two\r\nlines";
  d.d().AppendItem("na\nme", std::move(label));
  const std::string bytes = d.Save();
  EXPECT_EQ(bytes, Lines({"-8 1 3", "-200 6 0 0 0 0 0", "two\x01\x02lines", "0", "0", "0",
                          "no-protect", "na\x02me"}));
  Doc back;
  base::MemoryStream m(bytes);
  ASSERT_TRUE(back.rich.LoadRVFStream(m));
  ASSERT_EQ(back.d().CountItems(), 1);

  // Hints and string tags of text records, hints of other records.
  Doc text;
  text.rich.Options |= rvoTagsArePChars;
  text.d().AppendText("t", 0, RVTag::String("a\nb"), 0);
  text.d().ItemObject(0)->Hint = "h\r\n";
  text.d().AppendItem("", std::make_unique<TRVBreakItemInfo>(&text.d()));
  text.d().ItemObject(1)->StyleNo = -1;
  text.d().ItemObject(1)->Hint = "x\ny";
  EXPECT_EQ(text.Save(), Lines({"-8 1 3", "0 1 0 0 0 \"a\x02" "b\" \"h\x01\x02\"", "t",
                                "-1 1 0 0 0 0 536870911 0 1", "hint=x\x02y"}));
}

TEST(RVFWriter, SectionsInOrderAndSizedDocuments) {
  const uint32_t textOnly = kViewerRVFOptions & ~uint32_t(rvfoSaveBinary);
  Doc d(textOnly);
  d.d().AppendText("x", 0, RVTag::Integer(0), 0);
  d.rich.Background.Style = bsTiled;
  d.style.Name = "RVStyle1";
  std::string bytes = d.Save();
  // Each style section names the style sheet on its first line; the layout
  // section's first line is empty.
  const std::vector<std::string> lines = base::SplitLines(bytes);
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind("-9 2 ", 0) == 0) {
      EXPECT_EQ(lines[i + 1], lines[i].back() == '3' ? "" : "RVStyle1") << lines[i];
    }
  std::vector<std::string> kinds;
  for (const std::string& line : base::SplitLines(bytes))
    if (line.rfind("-9 ", 0) == 0 || line.rfind("-7 ", 0) == 0 || line.rfind("-8 ", 0) == 0)
      kinds.push_back(line.substr(0, 2) + (line[1] == '9' ? line.substr(line.rfind(' ')) : ""));
  EXPECT_EQ(kinds, (std::vector<std::string>{"-8", "-7", "-9 1", "-9 2", "-9 4", "-9 7", "-9 3"}));
  // What was written reads back to the same document.
  Doc back(textOnly);
  base::MemoryStream m(bytes);
  EXPECT_TRUE(back.rich.LoadRVFStream(m));
  EXPECT_EQ(DumpItems(back.d()), DumpItems(d.d()));

  base::MemoryStream sized;
  d.d().WriteSizedRVF(sized);
  const std::string& s = sized.Bytes();
  ASSERT_GE(s.size(), 4u);
  uint32_t n = uint8_t(s[0]) | uint8_t(s[1]) << 8 | uint8_t(s[2]) << 16 | uint32_t(uint8_t(s[3])) << 24;
  EXPECT_EQ(n, s.size() - 4);
  EXPECT_EQ(s.find("\r\n-7 "), std::string::npos);  // never a background
  EXPECT_TRUE(d.rich.RVFOptions & rvfoSaveBack);   // switched back on
  EXPECT_NE(bytes.find("\r\n-7 0 -1 0 0 0 2 "), std::string::npos);
}

TEST(RVFWriter, FixturesRoundTrip) {
  // Every fixture that loads saves to bytes that load to the same listing.
  int count = 0;
  for (const auto& entry : fs::directory_iterator(kFixtures)) {
    if (entry.path().extension() != ".rvft") continue;
    std::string name = entry.path().stem().string();
    for (bool binary : {false, true}) {
      TRVStyle style;
      TCustomRichText rich(&style);
      rich.Options |= rvoTagsArePChars;
      base::MemoryStream in(Fixture(name));
      if (!rich.LoadRVFStream(in)) continue;
      if (binary) rich.RVFOptions |= rvfoSaveBinary;
      base::MemoryStream out;
      ASSERT_TRUE(rich.SaveRVFStream(out)) << name;
      TRVStyle style2;
      TCustomRichText again(&style2);
      again.Options |= rvoTagsArePChars;
      out.SetPosition(0);
      EXPECT_TRUE(again.LoadRVFStream(out)) << name << (binary ? " binary" : " text");
      EXPECT_EQ(DumpItems(again.RVData()), DumpItems(rich.RVData())) << name << (binary ? " binary" : " text");
      ++count;
    }
  }
  EXPECT_GT(count, 20);
}

TEST(RVFWriter, PrintedRangesRestartListsAtTheirNumbers) {
  TRVStyle style;
  TRVListLevel level;
  level.ListType = rvlstDecimal;
  level.FormatString = "%0:s.";
  style.ListStyles.Add().Levels = {level};
  TCustomRichText rich(&style);
  rich.RVFOptions = 0;
  base::MemoryStream in(Lines({"-8 1 3", "-11 0 0 0 0 0 0 0 1 0", "0 1 -1 0 0 0", "a",
                               "-11 0 0 0 0 0 0 0 1 0", "0 1 -1 0 0 0", "b"}));
  ASSERT_TRUE(rich.LoadRVFStream(in));
  base::MemoryStream out;
  ASSERT_TRUE(rich.RVData().WriteRVF(out, 2, nullptr, nullptr, clNone));
  EXPECT_EQ(out.Bytes(), Lines({"-8 1 3", "-11 0 0 0 0 0 0 0 1 1", "0 1 -1 1 0 0", "a",
                                "-11 0 0 0 0 0 0 0 2 1", "0 1 -1 1 0 0", "b"}));
  auto* second = dynamic_cast<TRVMarkerItemInfo*>(rich.RVData().ItemObject(2));
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->Reset);  // restored after writing
  EXPECT_EQ(second->StartFrom, 1);
}
