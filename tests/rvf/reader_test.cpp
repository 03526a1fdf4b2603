/*
 * Runs whole documents through the reader and checks the resulting model: items, paragraphs,
 * styles, checkpoints, tags, background, layout and links. Input comes either from fixture sources
 * compiled to bytes or from short records assembled with Lines, and goes in through Viewer, which
 * can load a document or insert into an existing one. Many tests contrast the two paths, since
 * loading replaces styles and background settings while inserting merges or keeps them. Others
 * switch off a conversion option to show when a warning becomes a dropped item or a failed load.
 * The last groups follow link numbering through nested documents and call ReadRVF directly with an
 * editor's settings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/streams.h"
#include "fixture_lang.h"
#include "rvf/RVDump.h"
#include "rvf/RVError.h"
#include "rvf/RVItem.h"
#include "rvf/RVNote.h"
#include "rvf/RVTable.h"
#include "rvf/RichText.h"

using namespace rvf;
namespace fs = std::filesystem;

namespace {
const fs::path kFixtures = fs::path(VANTLE_SOURCE_DIR) / "tests/rvf/fixtures";

std::string Fixture(const std::string& name) {
  std::string src;
  // EXPECT is used because an ASSERT cannot return from a function with a result; a missing file
  // is reported and the empty source is compiled.
  EXPECT_TRUE(base::ReadWholeFile((kFixtures / (name + ".rvft")).string(), src)) << name;
  return rvftest::CompileFixture(src);
}

std::string Expected(const std::string& name) {
  std::string text;
  EXPECT_TRUE(base::ReadWholeFile((kFixtures / (name + ".dump")).string(), text)) << name;
  return text;
}

// A viewer as the document popups set it up, reading `rvf`.
struct Viewer {
  // Must stay declared before rich, which is built with its address; members are destroyed in
  // reverse, so the style sheet also outlives its user.
  TRVStyle style;
  TCustomRichText rich{&style};
  // Tags are strings unless the caller passes false, which leaves them as integers and makes a tag
  // such as abc malformed.
  explicit Viewer(bool stringTags = true) {
    if (stringTags) rich.Options |= rvoTagsArePChars;
  }
  TCustomRVData& d() { return rich.RVData(); }
  bool Load(const std::string& bytes) {
    base::MemoryStream m(bytes);
    return rich.LoadRVFStream(m);
  }
  bool Insert(const std::string& bytes, int at) {
    base::MemoryStream m(bytes);
    // ReadRVF works on a copy of the colour, so an insertion cannot change rich.Color through this
    // argument. The background is passed for real, and no layout object is given.
    TColor c = rich.Color;
    return d().InsertRVFAt(m, at, c, &rich.Background, nullptr, false);
  }
};

// Every line gets a CR LF, the last included, as the records expect.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}
}  // namespace

TEST(RVFFixtures, EveryFixtureDumpsAsWritten) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(kFixtures)) {
    if (entry.path().extension() != ".rvft") continue;
    std::string name = entry.path().stem().string();
    EXPECT_EQ(DumpRVF(Fixture(name)), Expected(name)) << name;
    ++count;
  }
  // Guards against a wrong directory, where the loop would compare nothing and the test would
  // pass.
  EXPECT_GT(count, 0);
}

TEST(RVFFixtures, TwinsReachTheSameModel) {
  const std::pair<const char*, const char*> twins[] = {
      {"text-v10", "text-v13"},
      {"unicode-binary", "unicode-hex"},
      {"picture-hex", "picture-binary"},
  };
  for (auto [a, b] : twins) {
    std::string da = DumpRVF(Fixture(a));
    EXPECT_EQ(da, DumpRVF(Fixture(b))) << a << " / " << b;
    // Two failed loads could also dump alike, so one side must show success; equality covers the
    // other.
    EXPECT_NE(da.find("result=true"), std::string::npos) << a;
  }
}

TEST(RVFReader, CheckpointsAttachToTheNextItemOrEndTheDocument) {
  // The second checkpoint arrives while the first still waits for an item and is ignored, so the
  // first one goes to item a. The third has no item after it and stays pending, yet counts: one
  // attached plus one pending makes 2.
  Viewer v;
  ASSERT_TRUE(v.Load(Lines({"-8 1 3", "-2 1 0 0 0 \"t\" 1 1", "first", "-2 1 0 0 0 0", "ignored",
                            "0 2 0 0 0 0", "a", "b", "-2 1 0 0 0 0", "last"})));
  ASSERT_EQ(v.d().CountItems(), 2);
  TRVCPInfo* cp = v.d().CheckpointOfItem(0);
  ASSERT_NE(cp, nullptr);
  EXPECT_EQ(cp->CheckpointName, "first");
  EXPECT_TRUE(cp->RaisesEvent);
  EXPECT_TRUE(cp->IsPersistent);
  EXPECT_EQ(cp->CheckpointTag.Text(), "t");
  EXPECT_EQ(v.d().CheckpointOfItem(1), nullptr);
  ASSERT_NE(v.d().PendingCheckpoint(), nullptr);
  EXPECT_EQ(v.d().PendingCheckpoint()->CheckpointName, "last");
  EXPECT_EQ(v.d().CPCount(), 2);
}

TEST(RVFReader, ACheckpointBeforeASkippedRecordIsLost) {
  Viewer v;
  // The unknown record type -99 is skipped with its two lines, and the waiting checkpoint goes
  // with it instead of passing on to item a.
  ASSERT_TRUE(v.Load(Lines({"-2 1 0 0 0", "lost", "-99 2 0 0 0", "x", "y", "0 1 0 0 0", "a"})));
  EXPECT_EQ(v.d().CheckpointOfItem(0), nullptr);
  EXPECT_EQ(v.d().CPCount(), 0);
}

TEST(RVFReader, ParagraphsOfATextRecord) {
  Viewer v;
  ASSERT_TRUE(v.Load(Lines({"-8 1 3", "0 1 -1 0 0 0", "first", "0 3 1 0 0 0", "a", "b", "c",
                            "0 2 -1 0 0 0", "d", "e"})));
  ASSERT_EQ(v.d().CountItems(), 6);
  EXPECT_TRUE(v.d().StartsPara(0));   // -1 at the start: a paragraph with ParaNo 0
  EXPECT_EQ(v.d().ParaOfItem(0), 0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(v.d().StartsPara(i)) << i;
    EXPECT_EQ(v.d().ParaOfItem(i), 1) << i;
  }
  EXPECT_FALSE(v.d().StartsPara(4));  // -1: every line continues
  EXPECT_FALSE(v.d().StartsPara(5));
  // Continuing lines take the paragraph number of the item before them, here 1, not the -1 of the
  // header.
  EXPECT_EQ(v.d().ParaOfItem(5), 1);
}

TEST(RVFReader, OutOfRangeStylesFailWithoutTheConversionOption) {
  Viewer v;
  v.rich.RVFOptions &= ~uint32_t(rvfoConvUnknownStylesToZero);
  // Leaves styles 0 to 2, so the 5 in the second record is out of range. The load fails there, but
  // the item read before it stays and the warning is still set.
  v.style.TextStyles.Items().resize(3);
  EXPECT_FALSE(v.Load(Lines({"-8 1 3", "0 1 0 0 0 0", "kept", "5 1 0 0 0 0", "x"})));
  EXPECT_EQ(v.d().CountItems(), 1);
  EXPECT_EQ(v.rich.ReadWarnings, rvfwConvUnknownStyles);
}

// Items drawn in a text style of their own (tabs, labels, sequences, notes,
// note references) name it by a link the reader checks like a text item's
// style, the largest number included.
TEST(RVFReader, TextStyleLinksOutsideTheSheetBecomeStyleZero) {
  struct Case {
    const char* kind;
    std::vector<std::string> record;  // the record, its link written as LINK
  };
  const Case cases[] = {
      {"tab", {"-12 0 -1 0 0 0 LINK"}},
      {"label", {"-200 6 -1 0 0 0 0", "L", "LINK", "0", "0", "no-protect", "l"}},
      {"sequence", {"-202 10 -1 0 0 0 0", "s", "0", "0", "1", "LINK", "0", "0", "no-protect", "q", ""}},
      {"footnote", {"-203 8 -1 0 0 0 0", "LINK", "0", "0", "no-protect", "0", "1", "n", ""}},
      {"endnote", {"-204 8 -1 0 0 0 0", "LINK", "0", "0", "no-protect", "0", "1", "n", ""}},
      {"note reference", {"-205 5 -1 0 0 0 0", "LINK", "0", "0", "no-protect", "r"}},
  };
  // The default sheet has six styles, 0 to 5, so 6 is the first number outside it. 2147483647 is
  // the largest 32-bit value, where a check that added 1 to the link would overflow.
  for (const Case& c : cases)
    for (const char* link : {"2147483647", "6"}) {
      std::string record;
      for (std::string line : c.record) {
        if (size_t at = line.find("LINK"); at != std::string::npos) line.replace(at, 4, link);
        record += line + "\r\n";
      }
      // The neighbours on both sides show that the reader finds the end of the record correctly,
      // whether the item is kept or dropped.
      const std::string doc = Lines({"-8 1 3", "0 1 0 0 0 0", "before"}) + record + Lines({"0 1 -1 0 0 0", "after"});
      Viewer v;
      ASSERT_TRUE(v.Load(doc)) << c.kind << " " << link;
      ASSERT_EQ(v.d().CountItems(), 3) << c.kind << " " << link;
      EXPECT_EQ(v.d().ItemObject(1)->TextStyleLink(), 0) << c.kind << " " << link;
      EXPECT_EQ(v.rich.ReadWarnings, rvfwConvUnknownStyles) << c.kind << " " << link;
      // Without the conversion the item is dropped and reading goes on.
      Viewer strict;
      strict.rich.RVFOptions &= ~uint32_t(rvfoConvUnknownStylesToZero);
      ASSERT_TRUE(strict.Load(doc)) << c.kind << " " << link;
      EXPECT_EQ(strict.d().CountItems(), 2) << c.kind << " " << link;
      EXPECT_EQ(strict.d().TextOfItem(1), "after") << c.kind << " " << link;
    }
}

// A loaded document keeps every style of its sections; an inserted one
// merges as many as merging compares (kMaxStylesMerged), and its text in a
// style left out takes style 0 with the warnings.
TEST(RVFReader, ManyStylesLoadWholeAndInsertionsMergeTheFirst) {
  // 904 more than an insertion merges, so the last style is certain to fall outside the merged
  // ones.
  const int count = kMaxStylesMerged + 904;
  TRVStyle many;
  many.TextStyles.Clear();
  // Different sizes keep the styles from matching one another, which would let merging fold them
  // together and hide the limit.
  for (int i = 0; i < count; ++i) many.TextStyles.Add().Size = 1 + i;  // each its own
  TCustomRichText source(&many);
  source.Options |= rvoTagsArePChars;
  source.RVData().AppendText8("first style", 0, RVTag::NoString(), 0);
  source.RVData().AppendText8("last style", count - 1, RVTag::NoString(), 0);
  base::MemoryStream saved;
  ASSERT_TRUE(source.SaveRVFStream(saved));

  Viewer loaded;
  ASSERT_TRUE(loaded.Load(saved.Bytes()));
  EXPECT_EQ(loaded.style.TextStyles.Count(), count);
  EXPECT_EQ(loaded.d().ItemObject(1)->StyleNo, count - 1);
  EXPECT_EQ(loaded.rich.ReadWarnings, 0);

  Viewer inserted;
  ASSERT_TRUE(inserted.Insert(saved.Bytes(), 0));
  ASSERT_EQ(inserted.d().CountItems(), 2);
  // The last style was not merged, so the text falls back to 0 instead of keeping an index that
  // means nothing in this sheet.
  EXPECT_EQ(inserted.d().ItemObject(1)->StyleNo, 0);
  EXPECT_EQ(inserted.rich.ReadWarnings, rvfwConvUnknownStyles | rvfwUnknownStyleProperties);
  // Six styles were there before; the bound holds however many of the merged ones match an
  // existing style.
  EXPECT_LE(inserted.style.TextStyles.Count(), 6 + kMaxStylesMerged);
}

// Quoted style names in headers find the first style of that name.
TEST(RVFReader, StyleNamesInHeadersFindTheirStyles) {
  Viewer v;
  v.style.TextStyles[2].StyleName = "Twin";
  v.style.TextStyles[4].StyleName = "Twin";
  v.style.ParaStyles[1].StyleName = "Centred";
  ASSERT_TRUE(v.Load(Lines({"-8 1 3", "\"Twin\" 1 \"Centred\" 0 0 0", "a", "\"Nobody\" 1 \"Nothing\" 0 0 0", "b"})));
  // Styles 2 and 4 share the name and the lower index wins. The names in the second header match
  // nothing and give style 0 and paragraph style 0 without failing the load.
  EXPECT_EQ(v.d().ItemObject(0)->StyleNo, 2);
  EXPECT_EQ(v.d().ItemObject(0)->ParaNo, 1);
  EXPECT_EQ(v.d().ItemObject(1)->StyleNo, 0);
  EXPECT_EQ(v.d().ItemObject(1)->ParaNo, 0);
}

TEST(RVFReader, TagsAreIntegersForTheNotesViewer) {
  Viewer v(false);
  ASSERT_TRUE(v.Load(Lines({"-8 1 3", "0 1 0 0 0 42", "x"})));
  EXPECT_EQ(v.d().ItemTagText(0), "42");
  EXPECT_FALSE(v.Load(Lines({"-8 1 3", "0 1 0 0 0 abc", "x"})));
}

TEST(RVFReader, BackgroundWhenLoadingAndWhenInserting) {
  // 16777215 is 0xFFFFFF, the colour expected after loading, and the 2 before it selects bsTiled.
  // The hex data begins with 424D, the letters BM.
  std::string bg = Lines({"-8 1 3", "-7 2 0 0 0 0 2 16777215", "TBitmap", "424D0E000000000000000000FFEE"});
  Viewer v;
  v.rich.Color = 0x123456;
  ASSERT_TRUE(v.Load(bg));
  EXPECT_EQ(v.rich.Color, 0xFFFFFF);
  EXPECT_EQ(v.rich.Background.Style, bsTiled);
  EXPECT_EQ(v.rich.Background.Bitmap.Data.substr(0, 2), "BM");
  Viewer w;
  w.rich.Color = 0x123456;
  ASSERT_TRUE(w.Insert(bg, 0));
  EXPECT_EQ(w.rich.Color, 0x123456);
  EXPECT_EQ(w.rich.Background.Style, bsNoBitmap);
  EXPECT_EQ(w.rich.Background.Bitmap.Data.substr(0, 2), "BM");  // the picture still comes
  // The picture line is not valid hex, which fails the whole load.
  EXPECT_FALSE(v.Load(Lines({"-7 2 0 0 0 0 2 0", "TBitmap", "XYZ"})));
}

TEST(RVFReader, SectionsOfParametersPropertiesAndLayout) {
  TRVLayoutInfo l;
  l.LeftMargin = 20;
  l.MaxTextWidth = 600;
  base::MemoryStream block;
  // Saved without the total length in front, as the section's hex line carries the bare block.
  l.SaveToStream(block, false, false);
  Viewer v;
  ASSERT_TRUE(v.Load(Lines({"-8 1 3", "-9 2 0 0 0 0 5", "Author\x01\x02X", "Title",
                            "-9 2 0 0 0 0 7", "Units=2", "PageWidth=210",
                            "-9 2 0 0 0 0 3", "", StringToHex(block.Bytes()),
                            "0 1 0 0 0 0", "x"})));
  ASSERT_EQ(v.rich.DocProperties.size(), 2u);
  // The bytes 1 and 2 stand for CR and LF, so a property with a line break still fits on one line
  // of the file.
  EXPECT_EQ(v.rich.DocProperties[0], "Author\r\nX");
  ASSERT_NE(v.rich.DocParameters, nullptr);
  EXPECT_EQ(v.rich.DocParameters->Units, rvuMillimeters);
  EXPECT_EQ(v.rich.DocParameters->PageWidth, 210);
  EXPECT_EQ(v.rich.LeftMargin, 20);
  EXPECT_EQ(v.rich.MaxTextWidth, 600);
  // A parameter that does not parse fails the load, although ApplyLine lets unknown keys pass.
  EXPECT_FALSE(v.Load(Lines({"-8 1 3", "-9 1 0 0 0 0 7", "ZoomPercent=big"})));
  // A layout section without a layout object is skipped.
  base::MemoryStream m(Lines({"-8 1 3", "-9 2 0 0 0 0 3", "", "00"}));
  TColor c;
  EXPECT_TRUE(v.d().LoadRVFStream(m, c, nullptr, nullptr));
}

TEST(RVFReader, StyleSectionsReplaceOnLoadAndMergeOnInsert) {
  TFontInfos read;
  read.Add().StyleName = "Only";
  TFontInfo bold;
  bold.StyleName = "Bold 14";
  bold.Style = fsBold;
  bold.Size = 14;
  read.Add(bold);
  CSWriter w;
  // Serialises a two-style collection, which is then embedded as hex. Its second style, index 1,
  // is the one the text record uses.
  WriteFontInfos(w, read);
  std::string doc = Lines({"-8 1 3", "-9 2 0 0 0 0 1", "RVStyle1", StringToHex(w.Bytes()),
                           "1 1 0 0 0 0", "bold text"});
  Viewer v;
  ASSERT_TRUE(v.Load(doc));
  // Loading replaces the sheet, so the six default styles give way to the two read and the item's
  // number 1 needs no change.
  EXPECT_EQ(v.style.TextStyles.Count(), 2);
  EXPECT_EQ(v.d().ItemStyleNo(0), 1);
  Viewer ins;
  ASSERT_TRUE(ins.Insert(doc, 0));
  ASSERT_EQ(ins.style.TextStyles.Count(), 7);       // style 0 matches "Normal text"; bold 14 is added
  // Numbers from the file are mapped to the merged sheet: bold 14 was style 1 there and is
  // appended here at index 6.
  EXPECT_EQ(ins.d().ItemStyleNo(0), 6);
  Viewer ign;
  ign.rich.RVFTextStylesReadMode = rvf_sIgnore;
  ASSERT_TRUE(ign.Load(doc));
  EXPECT_EQ(ign.style.TextStyles.Count(), 6);
  // A section whose first byte is not the collection marker fails the load.
  EXPECT_FALSE(v.Load(Lines({"-8 1 3", "-9 2 0 0 0 0 1", "x", "01"})));
  // Unknown properties only warn.
  std::string odd = w.Bytes();
  // Slips an extra property in after the first two bytes: a name length of 5, the name Bogus and
  // two further bytes, eight in all.
  odd.insert(2, std::string("\x05" "Bogus\x02\x01", 8));
  ASSERT_TRUE(v.Load(Lines({"-8 1 3", "-9 2 0 0 0 0 1", "x", StringToHex(odd)})));
  EXPECT_EQ(v.rich.ReadWarnings, rvfwUnknownStyleProperties);
}

TEST(RVFReader, LinkHandlersQueries) {
  Viewer v;
  ASSERT_TRUE(v.Load(Fixture("picture-bad-data")));
  EXPECT_EQ(v.d().ItemStyleNo(0), -10);
  EXPECT_EQ(v.d().ItemTagText(0), "http://x.example/");
  std::string name;
  RVPicture pic;
  int va;
  RVTag tag;
  v.d().ItemPictureInfo(0, name, pic, va, tag);
  EXPECT_EQ(pic.ClassName, "TBitmap");  // the invalid-picture image
  EXPECT_EQ(pic.Data.substr(0, 2), "BM");
  ASSERT_TRUE(v.Load(Fixture("text-v13")));
  // Only picture items can answer this query; a text item raises an error instead of returning an
  // empty picture.
  EXPECT_THROW(v.d().ItemPictureInfo(0, name, pic, va, tag), ERichTextError);
}

TEST(RVFReader, ImageListItemsAskTheApplication) {
  class Rich : public TCustomRichText {
   public:
    using TCustomRichText::TCustomRichText;
    // The application tells how many images a list has: list 3 holds four, so indexes 0 to 3 are
    // valid, and -1 means there is no such list.
    int ImageListCount(int number) override { return number == 3 ? 4 : -1; }
  };
  TRVStyle style;
  Rich rich(&style);
  auto load = [&](const std::string& s) {
    base::MemoryStream m(s);
    return rich.LoadRVFStream(m);
  };
  ASSERT_TRUE(load(Lines({"-8 1 3", "-6 1 0 0 0 0 3 2", "bullet", "-4 1 0 0 0 0 3 1", "hot",
                          "-6 1 0 0 0 0 9 0", "no list"})));
  // The bullet and the hotspot stay, while the item naming unknown list 9 is dropped without
  // failing the load.
  ASSERT_EQ(rich.RVData().CountItems(), 2);
  EXPECT_EQ(static_cast<TRVHotspotItemInfo*>(rich.RVData().ItemObject(1))->HotImageIndex, 1);
  ASSERT_TRUE(load(Lines({"-8 1 3", "-6 1 0 0 0 0 3 7", "too big"})));
  // Index 7 is beyond the four images, so it becomes 0 with a warning; with the option cleared
  // below, the same input fails the load.
  EXPECT_EQ(rich.ReadWarnings, rvfwConvLargeImageIdx);
  EXPECT_EQ(static_cast<TRVBulletItemInfo*>(rich.RVData().ItemObject(0))->ImageIndex, 0);
  rich.RVFOptions &= ~uint32_t(rvfoConvLargeImageIdxToZero);
  EXPECT_FALSE(load(Lines({"-8 1 3", "-6 1 0 0 0 0 3 7", "too big"})));
}

TEST(RVFReader, FileEntryPoint) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("rvf_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "doc.rvf").string();
  ASSERT_TRUE(base::WriteWholeFile(path, Fixture("text-v13")));
  Viewer v;
  EXPECT_TRUE(v.rich.LoadRVFFile(path));
  EXPECT_EQ(v.d().CountItems(), 3);
  EXPECT_FALSE(v.rich.LoadRVFFile((dir / "missing.rvf").string()));
  EXPECT_EQ(v.d().CountItems(), 3);  // a file that does not open leaves the document
  fs::remove_all(dir);
}

TEST(RVFReader, InsertingKeepsTheDocumentAround) {
  Viewer v;
  ASSERT_TRUE(v.Load(Lines({"0 2 0 0 0", "a", "d"})));
  // Position 1 lies between a and d, so the result is a, b, c, d: the old item 1 moves to 3.
  ASSERT_TRUE(v.Insert(Lines({"0 2 0 0 0", "b", "c"}), 1));
  ASSERT_EQ(v.d().CountItems(), 4);
  EXPECT_EQ(v.d().TextOfItem(1), "b");
  EXPECT_EQ(v.d().TextOfItem(3), "d");
}

TEST(RVFReader, LinkClickFindsTheItemAndItsTag) {
  Viewer v;
  ASSERT_TRUE(v.Load(Lines({"-8 1 3", "0 1 0 0 0 0", "plain", "4 1 -1 0 0 \"https://a.example/\"", "link",
                            "-10 3 0 0 0 http://b.example/ 0", "p", "TJPEGImage", "FFD8"})));
  TCustomRVData* doc = nullptr;
  int item = -1;
  // Link numbers start at 0 and count links, not items: plain text is item 0, the text link is
  // item 1 with number 0, and the hot picture is item 2 with number 1.
  ASSERT_TRUE(v.rich.LocateJump(1, doc, item));
  EXPECT_EQ(item, 2);
  EXPECT_EQ(doc->ItemTagText(item), "http://b.example/");
  ASSERT_TRUE(v.rich.LocateJump(0, doc, item));
  EXPECT_EQ(doc->ItemTagText(item), "https://a.example/");
  EXPECT_FALSE(v.rich.LocateJump(2, doc, item));
}

TEST(RVFReader, LinksInsideTableCellsAndNotesAreNumberedWhereTheyStand) {
  // link 0, then a table whose cells (row by row) hold links 1 and 2, then a
  // footnote whose text holds link 3, then link 4.
  Viewer v;
  TCustomRVData& d = v.d();
  auto link = [](TCustomRVData& doc, const std::string& url, int para) {
    // Style 4 is the sheet's link style, which is what makes the text count as a link.
    doc.AppendText(url, 4, RVTag::String(url), para);
  };
  link(d, "http://a/", 0);
  auto table = std::make_unique<TRVTableItemInfo>(&d);
  table->Reset(2, 2);
  link(*table->Cell(0, 1), "http://cell01/", -1);
  link(*table->Cell(1, 0), "http://cell10/", 0);
  d.AppendItem("", std::move(table));
  auto note = std::make_unique<TRVFootnoteItemInfo>(&d);
  note->ParaNo = 0;
  link(*note->Document(), "http://note/", 0);
  d.AppendItem("", std::move(note));
  link(d, "http://b/", -1);

  const char* expected[] = {"http://a/", "http://cell01/", "http://cell10/", "http://note/", "http://b/"};
  for (int id = 0; id < 5; ++id) {
    TCustomRVData* doc = nullptr;
    int item = -1;
    ASSERT_TRUE(v.rich.LocateJump(id, doc, item)) << id;
    EXPECT_EQ(doc->ItemTagText(item), expected[id]) << id;
    // Number and item must agree both ways: the item found for id also stores id as its JumpIndex.
    EXPECT_EQ(doc->ItemObject(item)->JumpIndex, id);
  }
  auto* t = static_cast<TRVTableItemInfo*>(d.ItemObject(1));
  TCustomRVData* doc = nullptr;
  int item = -1;
  ASSERT_TRUE(v.rich.LocateJump(2, doc, item));
  // The document handed back is the cell's own, so item is an index within that cell and not
  // within the main document.
  EXPECT_EQ(doc, t->Cell(1, 0));
  // Two links, 0 and 1, come before this cell, so its own numbering starts at 2.
  EXPECT_EQ(t->Cell(1, 0)->FirstJumpNo, 2);
  // Five links carry numbers 0 to 4, so 5 is the first that cannot be found.
  EXPECT_FALSE(v.rich.LocateJump(5, doc, item));
}

TEST(RVFReader, EditorInsertionsForceTheFirstParagraphAndHonourProtection) {
  Viewer v;
  ASSERT_TRUE(v.Load(Lines({"0 1 0 0 0", "a"})));
  // Set after the load, so it affects just the insertion: the record in style 2 is left out while
  // its neighbours go in.
  v.style.TextStyles[2].Protection = rvprRVFInsertProtect;
  base::MemoryStream m(Lines({"0 1 0 0 0", "b", "2 1 0 0 0", "protected", "0 1 -1 0 0", "c"}));
  int index = 1, inserted = 0;
  // Both flags start as true, so the check on byError proves that the call resets it.
  bool byError = true, joined = true;
  TColor c = 0;
  ASSERT_TRUE(v.d().ReadRVF(m, index, 1, false, true, true, c, nullptr, nullptr, inserted, byError,
                            joined));
  EXPECT_FALSE(byError);
  EXPECT_EQ(index, 1);
  // Two items arrive, b and c, yet this is 1, so it must not be used as the number of items added.
  EXPECT_EQ(inserted, 1);
  ASSERT_EQ(v.d().CountItems(), 3);
  EXPECT_EQ(v.d().TextOfItem(1), "b");
  EXPECT_TRUE(v.d().StartsPara(1));
  EXPECT_EQ(v.d().ParaOfItem(1), 1);  // decided by the caller, not the header
  EXPECT_EQ(v.d().TextOfItem(2), "c");
}
