#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/streams.h"
#include "base/strings.h"
#include "fixture_lang.h"
#include "rvf/RVDump.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVItem.h"
#include "rvf/RVLabelItem.h"
#include "rvf/RVNote.h"
#include "rvf/RVSeqItem.h"
#include "rvf/RVTable.h"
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

namespace {
// A viewer that supplies every control and image list a record names.
struct Supplying : TCustomRichText {
  using TCustomRichText::TCustomRichText;
  bool ControlNeeded(const std::string&, const RVTag&) override { return true; }
  int ImageListCount(int) override { return 4; }
};

const std::string kBroken = "a\r\nb\rc\nd";

template <class T>
T& Add(TCustomRVData& d, int32_t kind, const std::string& name = "item") {
  auto item = CreateItemByStyleNo(kind, &d);
  item->Tag = RVTag::NoString();
  item->ParaNo = 0;
  T* raw = static_cast<T*>(item.get());
  d.AppendItem(name, std::move(item));
  return *raw;
}
TRVGraphicItemInfo& Picture(TRVGraphicItemInfo& g) {
  g.Image = RVPicture{"TBitmap", {}, 0, 0};
  g.HasImage = true;
  return g;
}
template <class T>
T& Get(TCustomRVData& d, int i) {
  return *static_cast<T*>(d.ItemObject(i));
}
}  // namespace

TEST(RVFWriter, EveryOneLineValueKeepsItsLineBreaks) {
  struct Case {
    const char* what;
    std::function<void(TCustomRichText&)> make;
    std::function<std::string(TCustomRichText&)> read;
  };
  auto d = [](TCustomRichText& r) -> TCustomRVData& { return r.RVData(); };
  const Case cases[] = {
      {"text", [&](auto& r) { d(r).AppendText(kBroken, 0, RVTag::NoString(), 0); },
       [&](auto& r) { return d(r).TextOfItem(0); }},
      {"text hint", [&](auto& r) { d(r).AppendText("t", 0, RVTag::NoString(), 0); d(r).ItemObject(0)->Hint = kBroken; },
       [&](auto& r) { return d(r).ItemObject(0)->Hint; }},
      {"text tag", [&](auto& r) { d(r).AppendText("t", 0, RVTag::String(kBroken), 0); },
       [&](auto& r) { return d(r).ItemTagText(0); }},
      {"hint of a line", [&](auto& r) { Add<TRVBreakItemInfo>(d(r), -1).Hint = kBroken; },
       [&](auto& r) { return d(r).ItemObject(0)->Hint; }},
      {"checkpoint name and tag",
       [&](auto& r) {
         d(r).AppendCheckpoint(kBroken, false, RVTag::String(kBroken));
         d(r).AppendText("t", 0, RVTag::NoString(), 0);
       },
       [&](auto& r) {
         TRVCPInfo* cp = d(r).CheckpointOfItem(0);
         return cp && cp->CheckpointTag.Text() == kBroken ? cp->CheckpointName : std::string("no checkpoint");
       }},
      {"checkpoint after the last item",
       [&](auto& r) {
         d(r).AppendText("t", 0, RVTag::NoString(), 0);
         d(r).AppendCheckpoint(kBroken, false, RVTag::NoString());
       },
       [&](auto& r) { return d(r).PendingCheckpoint ? d(r).PendingCheckpoint->CheckpointName : ""; }},
      {"picture name", [&](auto& r) { Picture(Add<TRVGraphicItemInfo>(d(r), -3, kBroken)); },
       [&](auto& r) { return d(r).TextOfItem(0); }},
      {"picture alt and file name",
       [&](auto& r) {
         auto& g = Picture(Add<TRVGraphicItemInfo>(d(r), -3));
         g.Alt = kBroken;
         g.ImageFileName = kBroken;
       },
       [&](auto& r) { auto& g = Get<TRVGraphicItemInfo>(d(r), 0); return g.Alt == g.ImageFileName ? g.Alt : "differ"; }},
      {"image-list item name and alt",
       [&](auto& r) { Add<TRVBulletItemInfo>(d(r), -6, kBroken).Alt = kBroken; },
       [&](auto& r) { return Get<TRVBulletItemInfo>(d(r), 0).Alt == d(r).TextOfItem(0) ? d(r).TextOfItem(0) : "differ"; }},
      {"control name", [&](auto& r) { Add<TRVControlItemInfo>(d(r), -5, kBroken).HasControl = true; },
       [&](auto& r) { return d(r).TextOfItem(0); }},
      {"label text and name", [&](auto& r) { Add<TRVLabelItemInfo>(d(r), -200, kBroken).Text = kBroken; },
       [&](auto& r) { return Get<TRVLabelItemInfo>(d(r), 0).Text == d(r).TextOfItem(0) ? d(r).TextOfItem(0) : "differ"; }},
      {"sequence name, format and item name",
       [&](auto& r) {
         auto s = std::make_unique<TRVSeqItemInfo>(&d(r));
         s->StyleNo = -202;
         s->Tag = RVTag::NoString();
         s->SeqName = kBroken;
         s->FormatString = "%s" + kBroken;
         d(r).AppendItem(kBroken, std::move(s));
       },
       [&](auto& r) {
         auto& s = Get<TRVSeqItemInfo>(d(r), 0);
         return s.SeqName == d(r).TextOfItem(0) && s.FormatString == "%s" + kBroken && s.Text == "1" + kBroken
                    ? s.SeqName
                    : "differ";
       }},
      {"footnote name", [&](auto& r) { Add<TRVFootnoteItemInfo>(d(r), -203, kBroken); },
       [&](auto& r) { return d(r).TextOfItem(0); }},
      {"note reference name", [&](auto& r) { Add<TRVNoteReferenceItemInfo>(d(r), -205, kBroken); },
       [&](auto& r) { return d(r).TextOfItem(0); }},
      {"table name and picture file name",
       [&](auto& r) { Add<TRVTableItemInfo>(d(r), -60, kBroken).BackgroundImageFileName = kBroken; },
       [&](auto& r) {
         return Get<TRVTableItemInfo>(d(r), 0).BackgroundImageFileName == d(r).TextOfItem(0) ? d(r).TextOfItem(0)
                                                                                            : "differ";
       }},
      {"marker hint",
       [&](auto& r) {
         r.Style->ListStyles.Add().Levels.resize(1);
         auto marker = std::make_unique<TRVMarkerItemInfo>(&d(r));
         marker->StyleNo = -11;
         marker->Tag = RVTag::NoString();
         marker->ListNo = 0;
         marker->Hint = kBroken;
         d(r).AppendItem({}, std::move(marker));
         d(r).AppendText("t", 0, RVTag::NoString(), -1);
       },
       [&](auto& r) { return d(r).ItemObject(0)->Hint; }},
      {"document property",
       [&](auto& r) {
         d(r).AppendText("t", 0, RVTag::NoString(), 0);
         r.DocProperties = {"first", kBroken};
       },
       [&](auto& r) { return r.DocProperties.size() == 2 ? r.DocProperties[1] : "lost"; }},
      {"style names written as names",
       [&](auto& r) {
         r.RVFOptions |= rvfoUseStyleNames;
         r.Style->TextStyles[3].StyleName = kBroken;
         r.Style->ParaStyles[1].StyleName = kBroken;
         d(r).AppendText("t", 3, RVTag::NoString(), 1);
       },
       [&](auto& r) {
         return d(r).ItemObject(0)->StyleNo == 3 && d(r).ItemObject(0)->ParaNo == 1 ? r.Style->TextStyles[3].StyleName
                                                                                    : "other style";
       }},
  };
  for (const auto& c : cases)
    for (bool binary : {false, true}) {
      TRVStyle style;
      Supplying rich(&style);
      rich.Options |= rvoTagsArePChars;
      c.make(rich);
      if (binary)
        rich.RVFOptions |= rvfoSaveBinary;
      else
        rich.RVFOptions &= ~uint32_t(rvfoSaveBinary);
      ASSERT_EQ(c.read(rich), kBroken) << c.what;
      base::MemoryStream m;
      ASSERT_TRUE(rich.SaveRVFStream(m)) << c.what;
      // The value stays on its line: no CR or LF of it is written (binary
      // blocks may hold any bytes).
      if (!binary) {
        EXPECT_EQ(m.Bytes().find("a\r\nb"), std::string::npos) << c.what;
      }
      TRVStyle style2;
      Supplying back(&style2);
      back.Options |= rvoTagsArePChars;
      back.RVFOptions = rich.RVFOptions;
      m.SetPosition(0);
      EXPECT_TRUE(back.LoadRVFStream(m)) << c.what << (binary ? " binary" : "");
      EXPECT_EQ(back.RVData().CountItems(), rich.RVData().CountItems()) << c.what;
      if (back.RVData().CountItems() > 0) {
        EXPECT_EQ(c.read(back), kBroken) << c.what << (binary ? " binary" : "");
      }
    }
}
