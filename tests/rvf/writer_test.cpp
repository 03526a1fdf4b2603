/*
 * Checks the RVF writer in two ways: against exact expected bytes for small documents, and by
 * loading the saved bytes again and comparing the result with the source. Expected bytes are
 * spelled out record by record through Lines, so a change in field order or line count shows at
 * once. The range tests override SaveRange, through which WriteRVF learns which items to write,
 * and set the range before each write. Reading back uses a separate document, and a stream that
 * has just been written must be rewound before it is loaded. Tables of cases pair a way to build a
 * document with what must survive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "base/streams.h"
#include "base/strings.h"
#include "fixture_lang.h"
#include "rvf/RVDump.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVItem.h"
#include "rvf/RVLabelItem.h"
#include "rvf/RVMarker.h"
#include "rvf/RVNote.h"
#include "rvf/RVSeqItem.h"
#include "rvf/RVTable.h"
#include "rvf/RichText.h"

using namespace rvf;
namespace fs = std::filesystem;

namespace {
const fs::path kFixtures = fs::path(VANTLE_SOURCE_DIR) / "tests/rvf/fixtures";

// The read is checked with EXPECT, so a missing fixture records a failure carrying its name and
// the function still returns a string to its caller.
std::string Fixture(const std::string& name) {
  std::string src;
  EXPECT_TRUE(base::ReadWholeFile((kFixtures / (name + ".rvft")).string(), src)) << name;
  return rvftest::CompileFixture(src);
}

// A document of the notes viewer kind (integer tags), writing no sections.
struct Doc {
  // Must stay declared before rich: members are constructed in this order and destroyed in
  // reverse, so the style sheet exists for as long as the control holds its address.
  TRVStyle style;
  TCustomRichText rich{&style};
  // Assigns the options outright instead of adding to them, so a test that passes nothing gets 0
  // and its expected bytes need no style or layout sections.
  explicit Doc(uint32_t rvfOptions = 0) { rich.RVFOptions = rvfOptions; }
  TCustomRVData& d() { return rich.RVData(); }
  // Writes to a new stream on each call, so a test can change the document or its options and save
  // again without the earlier bytes in the way. EXPECT is used because the fatal ASSERT macros
  // cannot appear in a function that returns a value.
  std::string Save() {
    base::MemoryStream m;
    EXPECT_TRUE(rich.SaveRVFStream(m));
    return m.Bytes();
  }
};

// Ends each line with CR LF, the last one too. An empty string therefore stands for a real empty
// line: {"n", ""} gives "n", CR LF, CR LF.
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
  // The three texts share style, paragraph style and tag, so they form one run: a single header
  // with the count 3, followed by three lines.
  for (const char* t : {"A", "B", "C"}) three.d().AppendText(t, 0, RVTag::Integer(0), 0);
  EXPECT_EQ(three.Save(), Lines({"-8 1 3", "0 3 0 0 0 0", "A", "B", "C"}));

  // A checkpoint ends the run and comes first; a continuing item writes
  // paragraph -1 and stands alone; the checkpoint after the last item is last.
  Doc cp;
  cp.d().AppendText("A", 0, RVTag::Integer(0), 0);
  // The name, flag and tag all show in the record: tag 5 and true come out as "5 1" near the end
  // of its header, while the later checkpoint with tag 0 and false gives "0 0".
  cp.d().AppendCheckpoint("mark", true, RVTag::Integer(5));
  cp.d().AppendText("B", 0, RVTag::Integer(0), 0);
  // Style 1, paragraph -1 and tag 7 appear as the first, third and last fields of "1 1 -1 1 0 7".
  cp.d().AppendText("C", 1, RVTag::Integer(7), -1);
  cp.d().AppendCheckpoint("end", false, RVTag::Integer(0));
  EXPECT_EQ(cp.Save(), Lines({"-8 1 3", "0 1 0 0 0 0", "A", "-2 1 0 0 0 5 1 0", "mark", "0 1 0 0 0 0",
                              "B", "1 1 -1 1 0 7", "C", "-2 1 0 0 0 0 0 0", "end"}));
}

TEST(RVFWriter, SixteenBitText) {
  Doc hex;
  hex.style.TextStyles[0].Unicode = true;
  // The length 4 is given because the literal holds a zero byte; without it the string would end
  // after "A". The bytes are two 16-bit units, and the hexadecimal form writes them in stored
  // order, two digits per byte.
  hex.d().AppendText(std::string("A\0\x01\x04", 4), 0, RVTag::Integer(0), 0);
  hex.d().ItemObject(0)->ItemFlags |= rvifUnicode;
  EXPECT_EQ(hex.Save(), Lines({"-8 1 3", "0 1 0 8 3 0", "41000104"}));
  // Saves the same document again with only this option changed. The fifth header field goes from
  // 3 to 0, the four bytes are written raw, and the text ends with the bytes 29 20 (U+2029, low
  // byte first) where the hexadecimal line ends with CR LF.
  hex.rich.RVFOptions = rvfoSaveBinary;
  EXPECT_EQ(hex.Save(), Lines({"-8 1 3", "0 1 0 8 0 0"}) + std::string("A\0\x01\x04\x29\x20", 6));
}

TEST(RVFWriter, LabelsSequencesAndNotes) {
  Doc d;
  // The second number of each header is the count of lines that follow: 6 for the label, 11 for
  // the sequence with its hint line. A record that gains or loses a line must change this number
  // too. The temporary stream lives until the end of the full expression, which covers the load.
  ASSERT_TRUE(d.rich.LoadRVFStream(*std::make_unique<base::MemoryStream>(Lines(
      {"-8 1 3", "-200 6 0 0 0 0 0", "Cap", "0", "20", "1", "protect", "l", "-202 11 0 0 0 0 0", "Fig",
       "2", "1", "27", "0", "0", "0", "no-protect", "s", "(%s)", "hint=h"}))));
  auto note = std::make_unique<TRVFootnoteItemInfo>(&d.d());
  // Set by hand because the item is constructed directly and not through CreateItemByStyleNo; this
  // number becomes the first field of the record. The note's record has 8 lines, the last of them
  // empty.
  note->StyleNo = -203;
  d.d().AppendItem("n", std::move(note));
  EXPECT_EQ(d.Save(),
            Lines({"-8 1 3", "-200 6 0 0 0 0 0", "Cap", "0", "20", "1", "protect", "l",
                   "-202 11 0 0 0 0 0", "Fig", "2", "1", "27", "0", "0", "0", "no-protect", "s",
                   "(%s)", "hint=h", "-203 8 0 0 0 0 0", "0", "0", "0", "no-protect", "0", "0", "n", ""}));
}

// Inside one-line values CR is written as byte 1 and LF as byte 2. Written raw, the break in
// "two\r\nlines" would add a line to a record whose header promises 6, and the fields after it
// would be read from the wrong lines.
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
  // Makes tags strings, so the tag and the hint of a text record are written in quotes on the
  // header line itself. Other records put the hint on a line of its own, "hint=", which is counted
  // in the header.
  text.rich.Options |= rvoTagsArePChars;
  text.d().AppendText("t", 0, RVTag::String("a\nb"), 0);
  text.d().ItemObject(0)->Hint = "h\r\n";
  text.d().AppendItem("", std::make_unique<TRVBreakItemInfo>(&text.d()));
  text.d().ItemObject(1)->StyleNo = -1;
  text.d().ItemObject(1)->Hint = "x\ny";
  // The literal is split after \x02 because a hexadecimal escape takes in every hex digit that
  // follows, and "b" is one: "\x02b" would be a single character.
  EXPECT_EQ(text.Save(), Lines({"-8 1 3", "0 1 0 0 0 \"a\x02" "b\" \"h\x01\x02\"", "t",
                                "-1 1 0 0 0 0 536870911 0 1", "hint=x\x02y"}));
}

TEST(RVFWriter, SectionsInOrderAndSizedDocuments) {
  // Clearing the binary bit keeps the saved bytes as text lines, which the splitting below depends
  // on.
  const uint32_t textOnly = kViewerRVFOptions & ~uint32_t(rvfoSaveBinary);
  Doc d(textOnly);
  d.d().AppendText("x", 0, RVTag::Integer(0), 0);
  // Gives the document a background, so that a -7 record is written; the sized form further down
  // must leave it out.
  d.rich.Background.Style = bsTiled;
  d.style.Name = "RVStyle1";
  std::string bytes = d.Save();
  // Each style section names the style sheet on its first line; the layout
  // section's first line is empty.
  const std::vector<std::string> lines = base::SplitLines(bytes);
  // The bound leaves room for lines[i + 1], since a header could be the last line. The last
  // character of a header is the section's kind, and kind 3 is the layout section.
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind("-9 2 ", 0) == 0) {
      EXPECT_EQ(lines[i + 1], lines[i].back() == '3' ? "" : "RVStyle1") << lines[i];
    }
  std::vector<std::string> kinds;
  // Reduces each header to its record number, plus the last field for -9 records, so the list
  // compared shows just the order of the sections. A header "-9 2 ... 4" becomes "-9 4".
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
  // The sized form is a 4-byte length, low byte first, then the document; the length does not
  // count its own four bytes.
  d.d().WriteSizedRVF(sized);
  const std::string& s = sized.Bytes();
  ASSERT_GE(s.size(), 4u);
  // Each char goes through uint8_t first: where char is signed, a byte of 0x80 or more would
  // otherwise extend its sign over the higher bytes. The top byte is widened to uint32_t before
  // the shift so that bit 31 is not reached in a signed int.
  uint32_t n = uint8_t(s[0]) | uint8_t(s[1]) << 8 | uint8_t(s[2]) << 16 | uint32_t(uint8_t(s[3])) << 24;
  EXPECT_EQ(n, s.size() - 4);
  EXPECT_EQ(s.find("\r\n-7 "), std::string::npos);  // never a background
  EXPECT_TRUE(d.rich.RVFOptions & rvfoSaveBack);   // switched back on
  // Looks at the ordinary save from above, which does hold the background, so its absence from the
  // sized form is a difference between the two and not a document without one.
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
      // Fixtures that do not load are passed over here, for instance ones meant to be rejected, so
      // the count at the end has to show that enough of them were really compared.
      if (!rich.LoadRVFStream(in)) continue;
      if (binary) rich.RVFOptions |= rvfoSaveBinary;
      base::MemoryStream out;
      ASSERT_TRUE(rich.SaveRVFStream(out)) << name;
      // A second style sheet, so that nothing the first load put into the first one can help the
      // second load.
      TRVStyle style2;
      TCustomRichText again(&style2);
      again.Options |= rvoTagsArePChars;
      // Writing leaves the position at the end; without the rewind the load would start after the
      // last byte.
      out.SetPosition(0);
      EXPECT_TRUE(again.LoadRVFStream(out)) << name << (binary ? " binary" : " text");
      EXPECT_EQ(DumpItems(again.RVData()), DumpItems(rich.RVData())) << name << (binary ? " binary" : " text");
      ++count;
    }
  }
  // Each loadable fixture counts twice, once per form, so passing this needs at least 11 of them.
  // It catches a wrong directory or a reader that rejects nearly everything.
  EXPECT_GT(count, 20);
}

// Both markers come in with the ending "1 0" (start 1, no reset) and belong to one list, numbered
// 1 and 2. Writing with scope 2 gives "1 1" and "2 1": each marker restarts at its own number, so
// a part read without the items before it still shows the right numbers.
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
  // The items are marker, "a", marker, "b", so index 2 is the second marker.
  auto* second = dynamic_cast<TRVMarkerItemInfo*>(rich.RVData().ItemObject(2));
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->Reset);  // restored after writing
  // The bytes above say 2 for this marker, but the document must keep its own 1. A value left
  // behind by the writer would change later saves and the numbering.
  EXPECT_EQ(second->StartFrom, 1);
}

namespace {
// A viewer that supplies every control and image list a record names.
struct Supplying : TCustomRichText {
  using TCustomRichText::TCustomRichText;
  bool ControlNeeded(const std::string&, const RVTag&) override { return true; }
  int ImageListCount(int) override { return 4; }
};

// Holds all three forms of line break: CR LF, CR alone and LF alone. A conversion that merged them
// into one form would return a different string and fail the comparison.
const std::string kBroken = "a\r\nb\rc\nd";

// Creates an item through CreateItemByStyleNo and returns a reference for further setup; the
// document owns the item from then on. T has to be the class made for that kind, because the cast
// is not checked. The empty string tag suits viewers whose tags are strings.
template <class T>
T& Add(TCustomRVData& d, int32_t kind, const std::string& name = "item") {
  auto item = CreateItemByStyleNo(kind, &d);
  item->Tag = RVTag::NoString();
  item->ParaNo = 0;
  // Taken before the move, which leaves the unique pointer empty.
  T* raw = static_cast<T*>(item.get());
  d.AppendItem(name, std::move(item));
  return *raw;
}
// Marks the item as having a picture, with no data bytes in it, and returns the same reference so
// that calls can be chained with Add.
TRVGraphicItemInfo& Picture(TRVGraphicItemInfo& g) {
  g.Image = RVPicture{"TBitmap", {}, 0, 0};
  g.HasImage = true;
  return g;
}
// The cast is unchecked: the caller must know the kind of the item at this index.
template <class T>
T& Get(TCustomRVData& d, int i) {
  return *static_cast<T*>(d.ItemObject(i));
}
}  // namespace

// Each case builds a document holding kBroken in one or more places and has a reader that returns
// kBroken only if each of those places still holds it; otherwise it returns a word such as
// "differ". The same reader is run on the source and on the loaded copy, in text and in binary
// form.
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
         // The checkpoint is appended before the text, so it belongs to the item that follows,
         // index 0. In the next case the order is reversed and the checkpoint stays pending, with
         // no item to belong to.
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
       [&](auto& r) { return d(r).PendingCheckpoint() ? d(r).PendingCheckpoint()->CheckpointName : ""; }},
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
         // The number replaces %s, so the displayed text of the first sequence item is "1"
         // followed by kBroken. The reader checks that text as well, which shows that it is worked
         // out again after loading.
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
         // The marker below uses list 0 and so needs a list style with at least one level.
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
         // The plain value in front shows that the broken one neither merges with its neighbour
         // nor splits into more: exactly two properties must come back.
         r.DocProperties = {"first", kBroken};
       },
       [&](auto& r) { return r.DocProperties.size() == 2 ? r.DocProperties[1] : "lost"; }},
      {"style names written as names",
       [&](auto& r) {
         r.RVFOptions |= rvfoUseStyleNames;
         r.Style->TextStyles[3].StyleName = kBroken;
         r.Style->ParaStyles[1].StyleName = kBroken;
         // Uses styles 3 and 1, whose names were just set. The reader demands the same numbers
         // after loading, so the names with breaks in them must have been matched back to the
         // right styles.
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
      // Runs before the binary bit is set or cleared. Only that bit is touched afterwards, so
      // other options a case turns on, such as rvfoUseStyleNames, stay in force.
      c.make(rich);
      if (binary)
        rich.RVFOptions |= rvfoSaveBinary;
      else
        rich.RVFOptions &= ~uint32_t(rvfoSaveBinary);
      // Checks the case itself before anything is saved, so a failure after loading points at
      // writing or reading and not at the setup.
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
      // The reader gets the writer's options, including those the case added.
      back.RVFOptions = rich.RVFOptions;
      m.SetPosition(0);
      EXPECT_TRUE(back.LoadRVFStream(m)) << c.what << (binary ? " binary" : "");
      EXPECT_EQ(back.RVData().CountItems(), rich.RVData().CountItems()) << c.what;
      // The case readers index item 0 without a check, so an empty result is reported by the count
      // above and not read.
      if (back.RVData().CountItems() > 0) {
        EXPECT_EQ(c.read(back), kBroken) << c.what << (binary ? " binary" : "");
      }
    }
}

namespace {
// A document whose view reports a printed range.
struct PrintingDoc : TRVRootData {
  using TRVRootData::TRVRootData;
  // Set by a test before each WriteRVF call with scope 2; other scopes take the range of the base
  // class.
  SaveRangeInfo range;
  SaveRangeInfo SaveRange(int scope) override { return scope == 2 ? range : TRVRootData::SaveRange(scope); }
};

// One line per item: kind, style, paragraph, how it joins the item before
// (start of a paragraph, new line, same line), text; markers with their
// numbers, tables with their cells, checkpoints by name.
std::string Signature(TCustomRVData& d, int i, bool first) {
  // Markers and tables return early with their own form; what remains is described as text. The
  // "[name] " prefix comes first in each form, and the range test relies on that to strip it.
  TCustomRVItemInfo* item = d.ItemObject(i);
  // The first item of a part counts as the start of a paragraph even if it continued one in the
  // source, because nothing stands before it any more.
  std::string join = first || d.StartsPara(i) ? "para" : d.StartsLine(i) ? "line" : "same";
  std::string out;
  if (item->Checkpoint) out += "[" + item->Checkpoint->CheckpointName + "] ";
  if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(item))
    return out + "marker " + join + " " + std::to_string(m->Counter) + ":" + m->DisplayString;
  if (auto* t = dynamic_cast<TRVTableItemInfo*>(item)) {
    out += "table " + join;
    // Reads item 0 of each cell, so a table given to this function must have an item in every
    // cell.
    for (TCustomRVData* cell : t->SubDocuments()) out += " " + cell->TextOfItem(0);
    return out;
  }
  return out + "text " + join + " s" + std::to_string(item->StyleNo) + " p" + std::to_string(item->ParaNo) +
         " '" + d.TextOfItem(i) + "'";
}
}  // namespace

// Writes many ranges of one document with scope 2 and compares what loads with a list worked out
// independently from the range. It also checks the layout values that say whether the first and
// last paragraphs were cut and which list the cut one belonged to.
TEST(RVFWriter, PrintedRangesReadBackAsTheItemsTheyCover) {
  TRVStyle style;
  style.ListStyles.Add().Levels = {TRVListLevel()};
  style.ListStyles[0].Levels[0].ListType = rvlstDecimal;
  style.ListStyles[0].Levels[0].FormatString = "%0:s)";
  TRVDocumentOwner owner;
  owner.Style = &style;
  owner.Options = rvoTagsArePChars;
  PrintingDoc d(&owner);
  const RVTag none = RVTag::NoString();
  auto marker = [&] {
    auto m = CreateItemByStyleNo(-11, &d);
    static_cast<TRVMarkerItemInfo*>(m.get())->ListNo = 0;
    m->Tag = none;
    d.AppendItem({}, std::move(m));
  };
  // Paragraphs: [0 1] [2 3] [4 5] [6] [7 8] [9]; 8 is a new line of 7's
  // paragraph, 5 has a checkpoint.
  d.AppendText("Alpha beta", 0, none, 0);   // 0
  d.AppendText(" gamma", 1, none, -1);      // 1
  marker();                                 // 2
  d.AppendText("first item", 0, none, -1);  // 3
  marker();                                 // 4
  // Belongs to the item appended next, which is number 5.
  d.AppendCheckpoint("five", false, none);
  d.AppendText("second item", 0, none, -1);  // 5
  auto t = std::make_unique<TRVTableItemInfo>(&d);
  t->Reset(2, 2);
  t->Tag = none;
  for (int c = 0; c < 4; ++c) {
    // New cells already hold an empty item. Without Clear, the text would become item 1 and the
    // signature, which reads item 0, would show nothing.
    t->Cell(c / 2, c % 2)->Clear();
    t->Cell(c / 2, c % 2)->AppendText("c" + std::to_string(c), 0, none, 0);
  }
  d.AppendItem({}, std::move(t));             // 6
  d.AppendText("after", 0, none, 1);          // 7
  d.AppendText("x", 0, none, 1);              // 8
  // Items 7 and 8 have the same paragraph style; this flag makes 8 a new line within 7's
  // paragraph, shown as "line" in its signature.
  d.ItemObject(8)->ItemFlags |= rvifNewLine;
  d.AppendText("Last words", 2, none, 0);     // 9

  struct Case {
    // In text, an offset is the 1-based character it stands before, so the end is exclusive: 0:3
    // to 0:7 in "Alpha beta" covers characters 3 to 6, "pha ". The end of a 10-character text is
    // 11. For other items 0 is before the item and 1 after it.
    int from, fromOffs, to, toOffs;
    bool firstCut, lastCut;
    // cutList is the list of the paragraph the range starts inside, or -1 for none. sectionMarkers
    // matches the number of list markers at indexes below from: with markers at 2 and 4, a start
    // in item 3 gives 1 and a start in item 6 gives 2.
    int cutList, sectionMarkers;
  };
  const Case cases[] = {
      {0, 1, 9, 11, false, false, -1, 0},  // everything
      {0, 3, 0, 7, true, true, -1, 0},     // inside one text item
      {0, 3, 9, 5, true, true, -1, 0},     // inside text at both ends
      {1, 1, 7, 6, true, true, -1, 0},     // item boundaries inside paragraphs
      {0, 11, 3, 6, true, true, -1, 0},    // starts at the very end of a text item
      {2, 0, 5, 12, false, false, -1, 0},  // starts on a list marker
      {2, 1, 5, 12, true, false, 0, 0},    // starts after it
      {3, 4, 6, 1, true, false, 0, 1},     // inside a numbered paragraph, ends after a table
      {0, 1, 4, 1, false, true, -1, 0},    // ends on a marker
      {0, 1, 4, 0, false, true, -1, 0},    // ends before it
      {6, 0, 7, 3, false, true, -1, 2},    // starts on a table
      {6, 1, 9, 11, true, false, -1, 2},   // starts after it
      {3, 4, 6, 0, true, true, 0, 1},      // ends before it
      {6, 0, 6, 1, false, false, -1, 2},   // the table alone
      {5, 1, 9, 11, true, false, 0, 2},    // at the start of an item with a checkpoint
      {5, 3, 9, 11, true, false, 0, 2},    // inside it
      {7, 2, 9, 11, true, false, -1, 2},   // inside a paragraph of two lines
  };
  for (bool binary : {false, true}) {
    // The options sit in the owner, so changing them here affects the next write without
    // rebuilding the document.
    owner.RVFOptions = binary ? kViewerRVFOptions : kViewerRVFOptions & ~uint32_t(rvfoSaveBinary);
    for (const Case& c : cases) {
      const std::string what = std::to_string(c.from) + ":" + std::to_string(c.fromOffs) + "-" +
                               std::to_string(c.to) + ":" + std::to_string(c.toOffs) + (binary ? " binary" : "");
      d.range = {c.from, c.fromOffs, c.to, c.toOffs};
      // What the range covers: text cut at its ends, non-text items the
      // range passes; the reader gives a marker ending the part its empty
      // text.
      std::vector<std::string> expected;
      for (int i = c.from; i <= c.to; ++i) {
        TCustomRVItemInfo* item = d.ItemObject(i);
        // Passing expected.empty() and not a test of the index matters when the first item is
        // skipped: the item after it then begins the part.
        std::string sig = Signature(d, i, expected.empty());
        if (item->IsText()) {
          // Turns the range into character bounds for this item, with b exclusive. Items strictly
          // between the ends get 1 and length + 1, the whole text.
          const int a = i == c.from ? c.fromOffs : 1, b = i == c.to ? c.toOffs : d.LengthOfItem(i) + 1;
          sig = sig.substr(0, sig.find('\'') + 1) + d.TextOfItem(i).substr(size_t(a - 1), size_t(b - a)) + "'";
          // A checkpoint stands at the start of its item, so a range that begins further in does
          // not cover it: starting at 5:3 drops "[five] ", starting at 5:1 keeps it.
          if (a > 1 && item->Checkpoint) sig = sig.substr(sig.find("] ") + 2);
        } else if ((i == c.from && c.fromOffs == 1) || (i == c.to && c.toOffs == 0)) {
          // The range touches this item but does not pass over it: it begins after the item or
          // ends before it.
          continue;
        }
        expected.push_back(sig);
      }
      // Applies to the case ending at 4:1, just after a marker whose own text lies outside the
      // range.
      if (d.ItemObject(c.to)->StyleNo == -11 && c.toOffs == 1)
        expected.push_back("text same s0 p" + std::to_string(d.ItemObject(c.to)->ParaNo) + " ''");

      TRVLayoutInfo layout;
      base::MemoryStream m;
      ASSERT_TRUE(d.WriteRVF(m, 2, &layout, nullptr, clNone)) << what;
      TRVStyle style2;
      TCustomRichText back(&style2);
      back.Options = rvoTagsArePChars;
      TRVLayoutInfo read;
      TColor color = clNone;
      m.SetPosition(0);
      EXPECT_TRUE(back.RVData().LoadRVFStream(m, color, nullptr, &read)) << what;
      std::vector<std::string> got;
      for (int i = 0; i < back.RVData().CountItems(); ++i) got.push_back(Signature(back.RVData(), i, i == 0));
      EXPECT_EQ(got, expected) << what;
      EXPECT_EQ(bool(read.FirstParaCut), c.firstCut) << what;
      EXPECT_EQ(bool(read.LastParaCut), c.lastCut) << what;
      // A range that starts at a paragraph's beginning must report -1, whatever list that
      // paragraph is in.
      EXPECT_EQ(read.CutParaListNo, c.firstCut ? c.cutList : -1) << what;
      TRVMarkerList* markers = back.RVData().MarkerList(false);
      // A null marker list counts as zero markers.
      EXPECT_EQ(markers ? int(markers->SectionMarkers().size()) : 0, c.sectionMarkers) << what;
    }
  }
  // Writing restored every marker.
  EXPECT_FALSE(static_cast<TRVMarkerItemInfo*>(d.ItemObject(4))->Reset);
}

// Text holding what ends a line (every control character, U+2028 and
// U+2029, U+0000, lone surrogates, every byte) reads back whole and keeps
// the items after it, whether saved binary or as hexadecimal, as whole items
// in runs or as the parts a printed range cuts.
TEST(RVFWriter, EveryTextReadsBackInEveryForm) {
  // narrow holds texts of one byte per character, wide holds 16-bit text as raw bytes. Each
  // troublesome character stands between < and >, so a value cut short or run into the next one is
  // noticed.
  std::vector<std::string> narrow, wide;
  auto unit = [](char16_t u) { return Utf16ToBytes(std::u16string(1, u)); };
  for (int c = 0; c < 0x20; ++c) {
    narrow.push_back("<" + std::string(1, char(c)) + ">");
    wide.push_back(unit(u'<') + unit(char16_t(c)) + unit(u'>'));
  }
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += char(c);
  narrow.push_back(bytes);
  // Bytes 1 and 2 are what one-line values use in place of CR and LF. A text that really holds
  // them next to a real CR LF must come back with the two kinds still distinct.
  narrow.push_back(std::string("\x01\x02\r\n", 4));
  narrow.push_back("");
  for (char16_t u : {u'\x7F', u'\x85', u'\u2028', u'\u2029', u'\xD800', u'\xDC00', u'\xFFFE', u'\xFFFF'})
    wide.push_back(unit(u'<') + unit(u) + unit(u'>'));
  // Begins with U+2029, whose bytes also end a binary 16-bit text, then a zero unit and a proper
  // surrogate pair. A reader that looked for the terminator or for a zero would stop too early.
  wide.push_back(unit(0x2029) + unit(0) + unit(0xD83D) + unit(0xDE0A));
  wide.push_back("");
  for (bool binary : {false, true}) {
    TRVStyle style;
    // Set before any text is appended, so that the texts added with style 1 are marked as 16-bit;
    // the check after the loop confirms this on the first of them.
    style.TextStyles[1].Unicode = true;
    TRVDocumentOwner owner;
    owner.Style = &style;
    owner.Options = rvoTagsArePChars;
    owner.RVFOptions = binary ? kViewerRVFOptions : kViewerRVFOptions & ~uint32_t(rvfoSaveBinary);
    PrintingDoc d(&owner);
    // Runs of one style and paragraph style (one record each), then each
    // text continuing a paragraph (a record of its own).
    for (bool alone : {false, true}) {
      for (const std::string& t : narrow) d.AppendText(t, 0, RVTag::NoString(), alone ? -1 : 0);
      for (const std::string& t : wide) d.AppendText(t, 1, RVTag::NoString(), alone ? -1 : 1);
    }
    d.AppendText("last", 0, RVTag::NoString(), 0);
    // The first wide text follows the 35 narrow ones, at index 35. If it were not marked as
    // 16-bit, the rest of the test would exercise only the narrow path.
    ASSERT_TRUE(d.ItemObject(int(narrow.size()))->ItemFlags & rvifUnicode);
    const std::string what = binary ? "binary" : "hexadecimal";
    // Loads into a new document that shares the style sheet, so style 1 still means 16-bit text.
    // EXPECT is used because a lambda that returns a value cannot hold a fatal assertion.
    auto readBack = [&](const std::string& saved) {
      TRVDocumentOwner again;
      again.Style = &style;
      again.Options = rvoTagsArePChars;
      TRVRootData back(&again);
      base::MemoryStream m(saved);
      TColor color = clNone;
      EXPECT_TRUE(back.LoadRVFStream(m, color, nullptr, nullptr)) << what;
      std::vector<std::string> texts;
      for (int i = 0; i < back.CountItems(); ++i) texts.push_back(back.TextOfItem(i));
      return texts;
    };
    std::vector<std::string> all;
    for (int i = 0; i < d.CountItems(); ++i) all.push_back(d.TextOfItem(i));
    base::MemoryStream whole;
    ASSERT_TRUE(d.WriteRVF(whole, 0, nullptr, nullptr, clNone)) << what;
    EXPECT_EQ(readBack(whole.Bytes()), all) << what;
    // A printed range from inside the first text to inside the last: the
    // cut items are written as parts.
    const int last = d.CountItems() - 1;
    // Starts at character 2 of the first text, which drops its "<", and ends before character 3 of
    // "last", which leaves "la". The items between must come back unchanged.
    d.range = {0, 2, last, 3};
    base::MemoryStream part;
    TRVLayoutInfo layout;
    ASSERT_TRUE(d.WriteRVF(part, 2, &layout, nullptr, clNone)) << what;
    std::vector<std::string> cut = all;
    cut.front() = cut.front().substr(1);
    cut.back() = "la";
    EXPECT_EQ(readBack(part.Bytes()), cut) << what;
    // Covers the items of the first pass, where the index in the document equals the index in all;
    // item 0 was cut by the range above.
    for (size_t k = 1; k < narrow.size() + wide.size(); ++k) {
      // Each text cut out alone.
      const int i = int(k);
      const int len = d.LengthOfItem(i);
      // Dropping the first character of a shorter text would leave an empty range.
      if (len < 2) continue;
      d.range = {i, 2, i, len + 1};
      base::MemoryStream one;
      ASSERT_TRUE(d.WriteRVF(one, 2, &layout, nullptr, clNone)) << what << " " << i;
      // Offsets count characters or 16-bit units while the strings hold bytes, so dropping one
      // unit of wide text removes two bytes.
      const int unitSize = (d.ItemObject(i)->ItemFlags & rvifUnicode) ? 2 : 1;
      EXPECT_EQ(readBack(one.Bytes()), std::vector<std::string>{all[k].substr(size_t(unitSize))}) << what << " " << i;
    }
  }
}

TEST(RVFWriter, ASelectionInsideANumberedParagraphStartsWithItsMarker) {
  struct SelectingDoc : TRVRootData {
    using TRVRootData::TRVRootData;
    SaveRangeInfo SaveRange(int scope) override {
      // Character 3 of item 1 up to, but not including, character 3 of item 2: "mbered" and " m".
      // The marker is item 0, outside these bounds.
      return scope == 1 ? SaveRangeInfo{1, 3, 2, 3} : TRVRootData::SaveRange(scope);
    }
  };
  TRVStyle style;
  style.ListStyles.Add().Levels = {TRVListLevel()};
  TRVDocumentOwner owner;
  owner.Style = &style;
  owner.RVFOptions = 0;
  SelectingDoc d(&owner);
  auto m = CreateItemByStyleNo(-11, &d);
  static_cast<TRVMarkerItemInfo*>(m.get())->ListNo = 0;
  d.AppendItem({}, std::move(m));
  d.AppendText("numbered", 0, RVTag::Integer(0), -1);
  d.AppendText(" more", 1, RVTag::Integer(0), -1);
  // From inside the first text item to inside the second.
  base::MemoryStream out;
  ASSERT_TRUE(d.WriteRVF(out, 1, nullptr, nullptr, clNone));
  // The marker is written although the range starts after it, so the pasted part stays a numbered
  // paragraph. Unlike the printed form, it keeps its own start and reset values, "1 0", and the
  // cut text follows it as a continuation with paragraph -1.
  EXPECT_EQ(out.Bytes(), Lines({"-8 1 3", "-11 0 0 0 0 0 0 0 1 0", "0 1 -1 1 0 0", "mbered", "1 1 -1 1 0 0", " m"}));
}
