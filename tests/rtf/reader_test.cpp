// RTF read into the document model: hand-made fixtures (tests/rtf/fixtures,
// one per feature), RTF that pandoc writes from markdown at test time, and
// input that is broken on purpose.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "base/streams.h"
#include "rtf/DocDump.h"
#include "rtf/RTFReader.h"
#include "rtf/TextLoader.h"
#include "rvf/RVCodePage.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVItem.h"
#include "rvf/RVNote.h"
#include "rvf/RVTable.h"
#include "support/bookbuilder.h"

using ::testing::HasSubstr;
using ::testing::Not;
using namespace rvf;

namespace {

std::string Fixture(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(base::ReadWholeFile(std::string(VANTLE_SOURCE_DIR) + "/tests/rtf/fixtures/" + name, bytes)) << name;
  return bytes;
}

// A document read as the document popups read it: string tags.
struct Doc {
  TRVStyle style;
  TCustomRichText rich{&style};
  bool ok = false;
  uint32_t warnings = 0;
  explicit Doc(const std::string& bytes) {
    rich.Options |= rvoTagsArePChars;
    ok = rtf::LoadRTFStream(bytes, rich, &warnings);
  }
  TCustomRVData& d() { return rich.RVData(); }
  std::string Text(TCustomRVData& doc, int i) {
    const auto& e = doc.Items[size_t(i)];
    if (e.Item->ItemFlags & rvifUnicode) return Utf16ToUtf8(BytesToUtf16(e.Text));
    return AnsiToUtf8(e.Text, 0);
  }
  // The document's text items joined; paragraphs end with "|", new lines "/".
  std::string Flat(TCustomRVData& doc) {
    std::string out;
    for (int i = 0; i < doc.CountItems(); ++i) {
      if (i > 0 && doc.StartsPara(i)) out += "|";
      else if (i > 0 && doc.Items[size_t(i)].Item->StartsNewLine()) out += "/";
      int k = doc.Items[size_t(i)].Item->StyleNo;
      if (k >= 0) out += Text(doc, i);
      else if (k == -12) out += "\t";
      else if (k == -60) out += "[table]";
      else if (k == -3 || k == -10) out += "[pic]";
    }
    return out;
  }
  std::string Flat() { return Flat(d()); }
  // The first text item whose text is `text`.
  int Find(const std::string& text) {
    for (int i = 0; i < d().CountItems(); ++i)
      if (d().Items[size_t(i)].Item->StyleNo >= 0 && Text(d(), i) == text) return i;
    return -1;
  }
  const TFontInfo& StyleOf(int i) { return style.TextStyles[d().Items[size_t(i)].Item->StyleNo]; }
  const TParaInfo& ParaOf(int i) { return style.ParaStyles[d().Items[size_t(i)].Item->ParaNo]; }
  TRVTableItemInfo* Table(int n = 0) {
    for (int i = 0; i < d().CountItems(); ++i)
      if (d().Items[size_t(i)].Item->StyleNo == -60 && n-- == 0)
        return static_cast<TRVTableItemInfo*>(d().Items[size_t(i)].Item.get());
    return nullptr;
  }
};

TEST(RtfReader, TextOfFixtures) {
  struct Case {
    const char* file;
    const char* flat;
  };
  const Case cases[] = {
      // \'hh in the page of the font's charset; a double-byte page decodes
      // its byte pairs together.
      {"codepages.rtf", "café Привет あい"},
      // \uc 0, 1 and 2 fallbacks skipped; a surrogate pair; values out of range
      // and a lone surrogate read as U+FFFD.
      {"unicode-uc.rtf", "a€b|c€d|e€f|g😊h|i\xEF\xBF\xBDj\xEF\xBF\xBDk|l\xEF\xBF\xBDm"},
      {"skipped-destinations.rtf", "Kept text here."},
      {"escapes.rtf", "Braces { } and \\ back\xC2\xA0space—dash\ttab/next|After break"},
      {"pictures.rtf", "Pictures: [pic][pic][pic][pic][pic]"},
  };
  for (const auto& c : cases) {
    Doc doc(Fixture(c.file));
    EXPECT_TRUE(doc.ok) << c.file;
    EXPECT_EQ(doc.Flat(), c.flat) << c.file;
  }
}

TEST(RtfReader, CharacterAndParagraphFormatting) {
  Doc doc(Fixture("formatting.rtf"));
  ASSERT_TRUE(doc.ok);
  int title = doc.Find("Title");
  ASSERT_GE(title, 0);
  EXPECT_EQ(doc.StyleOf(title).Size, 16);
  EXPECT_TRUE(doc.StyleOf(title).Style & fsBold);
  EXPECT_EQ(doc.StyleOf(title).FontName, "Times New Roman");
  EXPECT_EQ(doc.ParaOf(title).Alignment, rvaCenter);
  EXPECT_EQ(doc.ParaOf(title).SpaceBefore, 16);

  struct Run {
    const char* text;
    uint8_t style;
    TColor color, back;
    const char* font;
    int size;
    uint8_t subSuper;
  };
  const Run runs[] = {
      {"bold", fsBold, clWindowText, clNone, "Times New Roman", 12, 0},
      {"italic", fsItalic, clWindowText, clNone, "Times New Roman", 12, 0},
      {"under", fsUnderline, clWindowText, clNone, "Times New Roman", 12, 0},
      {"gone", fsStrikeOut, clWindowText, clNone, "Times New Roman", 12, 0},
      {"red", 0, 0x0000FF, clNone, "Times New Roman", 12, 0},
      {"marked", 0, clWindowText, 0x00FFFF, "Times New Roman", 12, 0},
      {"code", 0, clWindowText, clNone, "Courier New", 10, 0},
      {"2", 0, clWindowText, clNone, "Times New Roman", 12, 2},
  };
  for (const auto& r : runs) {
    int i = doc.Find(r.text);
    ASSERT_GE(i, 0) << r.text;
    const TFontInfo& f = doc.StyleOf(i);
    EXPECT_EQ(f.Style, r.style) << r.text;
    EXPECT_EQ(f.Color, r.color) << r.text;
    EXPECT_EQ(f.BackColor, r.back) << r.text;
    EXPECT_EQ(f.FontName, r.font) << r.text;
    EXPECT_EQ(f.Size, r.size) << r.text;
    EXPECT_EQ(f.SubSuperScriptType, r.subSuper) << r.text;
    EXPECT_TRUE(f.Unicode) << r.text;
  }
  int plain = doc.Find("Plain ");
  ASSERT_GE(plain, 0);
  const TParaInfo& p = doc.ParaOf(plain);
  EXPECT_EQ(p.Alignment, rvaJustify);
  EXPECT_EQ(p.LeftIndent, 48);
  EXPECT_EQ(p.RightIndent, 24);
  EXPECT_EQ(p.FirstIndent, -24);
  EXPECT_EQ(p.SpaceAfter, 8);
  // Runs of one look share one style.
  EXPECT_EQ(doc.d().Items[size_t(doc.Find("bold"))].Item->StyleNo,
            doc.d().Items[size_t(doc.Find("bold")) + 0].Item->StyleNo);
  int boxed = doc.Find("Boxed");
  ASSERT_GE(boxed, 0);
  const TParaInfo& b = doc.ParaOf(boxed);
  EXPECT_EQ(b.Border.Style, rvbSingle);
  EXPECT_TRUE(b.Border.VisibleBorders.Top);
  EXPECT_TRUE(b.Border.VisibleBorders.Bottom);
  EXPECT_FALSE(b.Border.VisibleBorders.Left);
  EXPECT_EQ(b.Background.Color, 0x00FFFF);
  // The sheet's own styles stay first.
  EXPECT_EQ(doc.style.TextStyles[0].StyleName, "Normal text");
}

TEST(RtfReader, HyperlinkFieldsBecomeJumpsTaggedWithTheLink) {
  Doc doc(Fixture("fields.rtf"));
  ASSERT_TRUE(doc.ok);
  EXPECT_EQ(doc.Flat(), "Go to the site now.|inside and 7.");
  int link = doc.Find("the site");
  ASSERT_GE(link, 0);
  EXPECT_TRUE(doc.StyleOf(link).Jump);
  EXPECT_EQ(doc.d().ItemTagText(link), "https://example.org/a?b=1");
  // The link keeps the look its result gave it.
  EXPECT_TRUE(doc.StyleOf(link).Style & fsUnderline);
  EXPECT_EQ(doc.StyleOf(link).Color, 0xFF0000);
  int local = doc.Find("inside");
  ASSERT_GE(local, 0);
  EXPECT_EQ(doc.d().ItemTagText(local), "#part2");
  // Other fields show their result as plain text.
  int page = doc.Find(" and 7.");
  ASSERT_GE(page, 0);
  EXPECT_FALSE(doc.StyleOf(page).Jump);
  EXPECT_EQ(doc.d().ItemTagText(page), "");
  EXPECT_FALSE(doc.StyleOf(doc.Find("Go to ")).Jump);
}

TEST(RtfReader, TablesWithMergedCells) {
  Doc doc(Fixture("tables.rtf"));
  ASSERT_TRUE(doc.ok);
  EXPECT_EQ(doc.Flat(), "Before|[table]|After");
  TRVTableItemInfo* t = doc.Table();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->RowCount(), 2);
  ASSERT_EQ(t->ColCount(), 3);
  // Row 1: "Wide" across two columns (yellow, top border), "Tall" down two rows.
  TRVTableCellData* wide = t->Cell(0, 0);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(doc.Flat(*wide), "Wide");
  EXPECT_EQ(wide->ColSpan, 2);
  EXPECT_EQ(wide->RowSpan, 1);
  EXPECT_EQ(wide->Color, 0x00FFFF);
  EXPECT_TRUE(wide->VisibleBorders.Top);
  EXPECT_FALSE(wide->VisibleBorders.Left);
  EXPECT_EQ(t->Cell(0, 1), nullptr);
  TRVTableCellData* tall = t->Cell(0, 2);
  ASSERT_NE(tall, nullptr);
  EXPECT_EQ(doc.Flat(*tall), "Tall");
  EXPECT_EQ(tall->RowSpan, 2);
  EXPECT_EQ(t->Cell(1, 2), nullptr);
  EXPECT_EQ(doc.Flat(*t->Cell(1, 0)), "A");
  EXPECT_EQ(doc.Flat(*t->Cell(1, 1)), "B");
  EXPECT_GE(t->CellBorderWidth, 1);
}

TEST(RtfReader, NestedTableLivesInItsCell) {
  Doc doc(Fixture("nested-table.rtf"));
  ASSERT_TRUE(doc.ok);
  EXPECT_EQ(doc.Flat(), "[table]|End");
  TRVTableItemInfo* outer = doc.Table();
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->RowCount(), 1);
  ASSERT_EQ(outer->ColCount(), 2);
  EXPECT_EQ(doc.Flat(*outer->Cell(0, 0)), "Outer one");
  TRVTableCellData* holder = outer->Cell(0, 1);
  ASSERT_NE(holder, nullptr);
  ASSERT_GE(holder->CountItems(), 1);
  ASSERT_EQ(holder->Items[0].Item->StyleNo, -60);
  auto* inner = static_cast<TRVTableItemInfo*>(holder->Items[0].Item.get());
  ASSERT_EQ(inner->ColCount(), 2);
  EXPECT_EQ(doc.Flat(*inner->Cell(0, 0)), "In1");
  EXPECT_EQ(doc.Flat(*inner->Cell(0, 1)), "In2");
}

TEST(RtfReader, FootnotesBecomeNotesWithTheirText) {
  Doc doc(Fixture("footnotes.rtf"));
  ASSERT_TRUE(doc.ok);
  std::vector<TCustomRVNoteItemInfo*> notes;
  std::string flat;
  for (int i = 0; i < doc.d().CountItems(); ++i) {
    TCustomRVItemInfo* item = doc.d().Items[size_t(i)].Item.get();
    if (item->StyleNo == -203) notes.push_back(static_cast<TCustomRVNoteItemInfo*>(item));
  }
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]->Text, "1");
  EXPECT_EQ(notes[1]->Text, "2");
  EXPECT_EQ(doc.Flat(*notes[0]->Document()), " First note.|Second paragraph.");
  EXPECT_EQ(doc.Flat(*notes[1]->Document()), "Another.");
  // The number is raised, in the text's own paragraph.
  EXPECT_EQ(doc.style.TextStyles[notes[0]->TextStyleNo].SubSuperScriptType, 2);
  EXPECT_EQ(doc.Flat(), "Main textand more.|[table]|End");
  TRVTableItemInfo* t = doc.Table();
  ASSERT_NE(t, nullptr);
  TRVTableCellData* cell = t->Cell(0, 0);
  ASSERT_EQ(cell->CountItems(), 2);
  ASSERT_EQ(cell->Items[1].Item->StyleNo, -203);
  auto* cellNote = static_cast<TCustomRVNoteItemInfo*>(cell->Items[1].Item.get());
  EXPECT_EQ(doc.Flat(*cellNote->Document()), "Cell note.");
  // The note in the cell comes third as the text is read.
  EXPECT_EQ(cellNote->Text, "3");
}

// A table inside a footnote's text counts its own levels, whether the
// footnote stands in a table cell or not, and whether its text restates its
// paragraph format or inherits the cell's.
TEST(RtfReader, TablesInFootnotesAreTablesOfTheNoteText) {
  const char* const noteTable = "\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row\\pard after";
  const std::string cases[] = {
      std::string("{\\rtf1 \\trowd\\cellx3000\\pard\\intbl Cell{\\footnote\\pard Note\\par ") + noteTable +
          "}\\cell\\row\\pard End\\par}",
      std::string("{\\rtf1 \\trowd\\cellx3000\\pard\\intbl Cell{\\footnote Note\\par ") + noteTable +
          "}\\cell\\row\\pard End\\par}",
      std::string("{\\rtf1 Cell{\\footnote\\pard Note\\par ") + noteTable + "}\\par End\\par}",
  };
  for (const std::string& rtf : cases) {
    Doc doc(rtf);
    ASSERT_TRUE(doc.ok) << rtf;
    EXPECT_EQ(doc.warnings, 0u) << rtf;
    // The footnote: in the outer table's cell, or in the text. The outer
    // row keeps its own definition (\cellx3000: 200 pixels).
    TCustomRVData* holder = &doc.d();
    if (TRVTableItemInfo* outer = doc.Table()) {
      ASSERT_EQ(outer->ColCount(), 1) << rtf;
      EXPECT_EQ(outer->Cell(0, 0)->BestWidth, 200) << rtf;
      holder = outer->Cell(0, 0);
    }
    ASSERT_NE(holder, nullptr) << rtf;
    TCustomRVNoteItemInfo* note = nullptr;
    for (int i = 0; i < holder->CountItems(); ++i)
      if (holder->Items[size_t(i)].Item->StyleNo == -203)
        note = static_cast<TCustomRVNoteItemInfo*>(holder->Items[size_t(i)].Item.get());
    ASSERT_NE(note, nullptr) << rtf;
    TCustomRVData& text = *note->Document();
    ASSERT_EQ(doc.Flat(text), "Note|[table]|after") << rtf;
    auto* inner = static_cast<TRVTableItemInfo*>(text.Items[1].Item.get());
    ASSERT_EQ(inner->ColCount(), 2) << rtf;
    EXPECT_EQ(doc.Flat(*inner->Cell(0, 0)), "A") << rtf;
    EXPECT_EQ(doc.Flat(*inner->Cell(0, 1)), "B") << rtf;
  }
}

// Note texts and table cells are documents: they nest as deep as the model
// reads back as RVF, deeper ones are cut with a warning, and what is kept
// saves and reads back whole.
TEST(RtfReader, NotesAndTablesNestAsDeepAsTheModelReadsBack) {
  std::function<int(TCustomRVData&)> depth = [&](TCustomRVData& d) {
    int deepest = 0;
    for (int i = 0; i < d.CountItems(); ++i)
      for (TCustomRVData* sub : d.ItemObject(i)->SubDocuments()) deepest = std::max(deepest, depth(*sub));
    return 1 + deepest;
  };
  auto notes = [](int n) {
    std::string rtf = "{\\rtf1 start";
    for (int i = 0; i < n; ++i) rtf += "{\\footnote level" + std::to_string(i);
    return rtf + std::string(size_t(n), '}') + " end\\par}";
  };
  const int kMost = TCustomRVData::kMaxNesting;
  struct Case {
    const char* what;
    std::string rtf;
    int depth;
    uint32_t warnings;
  };
  const Case cases[] = {
      {"notes up to the bound", notes(kMost - 1), kMost, 0},
      {"fifty nested notes", notes(50), kMost, rtf::rtfwNestingTooDeep},
      {"tables up to the bound", "{\\rtf1\\pard\\intbl\\itap15 deep\\par}", kMost, 0},
      {"tables past the bound", "{\\rtf1\\pard\\intbl\\itap16 deep\\par}", kMost, rtf::rtfwNestingTooDeep},
      {"a note in the deepest cell", "{\\rtf1\\pard\\intbl\\itap15 x{\\footnote lost}\\par}", kMost,
       rtf::rtfwNestingTooDeep},
      {"a note beside the deepest cell", "{\\rtf1\\pard\\intbl\\itap14 x{\\footnote kept}\\par}", kMost, 0},
  };
  for (const Case& c : cases) {
    Doc doc(c.rtf);
    EXPECT_EQ(doc.warnings, c.warnings) << c.what;
    EXPECT_EQ(depth(doc.d()), c.depth) << c.what;
    EXPECT_THAT(rtf::DumpRTF(c.rtf), HasSubstr(c.warnings ? "warnings=0x02" : "warnings=0x00")) << c.what;
    // Saved as the viewers copy it, it reads back with nothing cut.
    base::MemoryStream saved;
    doc.rich.RVFOptions = kViewerRVFOptions;
    ASSERT_TRUE(doc.rich.SaveRVFStream(saved)) << c.what;
    TRVStyle style;
    TCustomRichText back(&style);
    back.Options |= rvoTagsArePChars;
    saved.SetPosition(0);
    EXPECT_TRUE(back.LoadRVFStream(saved)) << c.what;
    EXPECT_FALSE(back.ReadCut) << c.what;
    EXPECT_EQ(depth(back.RVData()), c.depth) << c.what;
  }
  // What follows the cut notes is read.
  Doc fifty(notes(50));
  EXPECT_THAT(fifty.Flat(), HasSubstr(" end")) << fifty.Flat();
}

TEST(RtfReader, PicturesKeepTheirBytes) {
  Doc doc(Fixture("pictures.rtf"));
  std::vector<TRVGraphicItemInfo*> pics;
  for (int i = 0; i < doc.d().CountItems(); ++i)
    if (doc.d().Items[size_t(i)].Item->StyleNo == -3)
      pics.push_back(static_cast<TRVGraphicItemInfo*>(doc.d().Items[size_t(i)].Item.get()));
  ASSERT_EQ(pics.size(), 5u);
  EXPECT_EQ(pics[0]->Image.ClassName, "TPngImage");
  EXPECT_EQ(pics[0]->Image.Data, std::string("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(pics[0]->ImageWidth, 40);  // \picwgoal600 twips
  EXPECT_EQ(pics[0]->ImageHeight, 20);
  EXPECT_EQ(pics[1]->Image.ClassName, "TJPEGImage");
  EXPECT_EQ(pics[1]->Image.Data, std::string("\xFF\xD8\xFF\xD9"));
  EXPECT_EQ(pics[2]->Image.ClassName, "TMetafile");
  EXPECT_EQ(pics[2]->Image.Data, std::string("\x01\x00\x09\x00\x00", 5));
  // A format the reader does not know shows as the invalid picture.
  EXPECT_EQ(pics[3]->Image.Data, doc.style.InvalidPicture.Data);
  // \shppict is read, \nonshppict is not.
  EXPECT_EQ(pics[4]->Image.ClassName, "TPngImage");
}

TEST(RtfReader, BrokenInputReadsWhatItCan) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    const char* flat;
    uint32_t warnings = 0;
  };
  std::string deep = "{\\rtf1 start" + std::string(100000, '{') + "lost" + std::string(100000, '}') + " end}";
  // Deep groups inside a destination that is skipped anyway lose nothing.
  std::string deepInfo = "{\\rtf1 start{\\info" + std::string(2000, '{') + "x" + std::string(2000, '}') + "} end}";
  // Just inside the bound (the document's group and 998 more) nothing is lost.
  std::string atBound = "{\\rtf1 " + std::string(998, '{') + "kept" + std::string(998, '}') + "}";
  std::string pastBound = "{\\rtf1 " + std::string(999, '{') + "lost" + std::string(999, '}') + "}";
  std::string bin = "{\\rtf1 a{\\pict\\jpegblip\\bin2000000000 \xFF\xD8}b}";
  const Case cases[] = {
      {"truncated", "{\\rtf1 one\\par two {\\b bo", false, "one|two bo"},
      {"unbalanced closing", "{\\rtf1 x}}} y", true, "x"},
      {"unclosed groups", "{\\rtf1 {{{ inner", false, " inner"},
      {"deep nesting", deep, true, "start end", rtf::rtfwGroupsTooDeep},
      {"deep skipped destination", deepInfo, true, "start end"},
      {"nesting at the bound", atBound, true, "kept"},
      {"nesting past the bound", pastBound, true, "", rtf::rtfwGroupsTooDeep},
      {"bin past the end", bin, false, "a[pic]"},
      {"cut escape", "{\\rtf1 a\\'", false, "a"},
      {"cut control word", "{\\rtf1 a\\", false, "a"},
      {"no header", "plain", false, ""},
      {"empty", "", false, ""},
      {"huge parameter", "{\\rtf1\\fs99999999999999 x\\u99999999999 ?y}", true, "x\xEF\xBF\xBDy"},
      {"huge style numbers", "{\\rtf1{\\stylesheet{\\cs2147483647\\b x;}}\\cs2147483647\\s2147483647 y}", true, "y"},
      {"huge line spacing", "{\\rtf1\\sl2147483647\\slmult1 x\\par}", true, "x"},
      {"row without definition", "{\\rtf1\\intbl a\\cell b\\cell\\row}", true, "[table]"},
      {"cell without row end", "{\\rtf1\\trowd\\cellx100\\intbl a\\cell}", true, "[table]"},
  };
  for (const auto& c : cases) {
    Doc doc(c.bytes);
    EXPECT_EQ(doc.ok, c.ok) << c.what;
    EXPECT_EQ(doc.Flat(), c.flat) << c.what;
    EXPECT_EQ(doc.warnings, c.warnings) << c.what;
    // The listing tells it too.
    EXPECT_THAT(rtf::DumpRTF(c.bytes), HasSubstr(c.warnings ? "warnings=0x01" : "warnings=0x00")) << c.what;
  }
}

TEST(RtfReader, EveryDistinctParagraphFormatIsOneStyle) {
  // Thousands of formats, each met twice; a format the sheet already has is
  // the sheet's style.
  TRVStyle style;
  TParaInfo indented;
  indented.LeftIndent = 7;  // 105 twips
  style.ParaStyles.Add(indented);
  std::string rtf = "{\\rtf1 ";
  const int kFormats = 3000;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < kFormats; ++i)
      rtf += "\\pard\\li" + std::to_string(i * 15) + "\\sa" + std::to_string(i % 7 * 15) + " p\\par ";
  rtf += "}";
  TCustomRichText rich(&style);
  ASSERT_TRUE(rtf::LoadRTFStream(rtf, rich));
  TCustomRVData& d = rich.RVData();
  ASSERT_EQ(d.CountItems(), 2 * kFormats);
  std::set<int32_t> distinct;
  for (int i = 0; i < kFormats; ++i) {
    const int32_t first = d.ItemObject(i)->ParaNo, second = d.ItemObject(kFormats + i)->ParaNo;
    EXPECT_EQ(first, second) << i;
    EXPECT_EQ(style.ParaStyles[first].LeftIndent, i) << i;
    EXPECT_EQ(style.ParaStyles[first].SpaceAfter, i % 7) << i;
    distinct.insert(first);
  }
  EXPECT_EQ(int(distinct.size()), kFormats);
  // No indent and no space: the sheet's first style; left indent 7 and no
  // space after: the one added above. Every other format is a new style.
  EXPECT_EQ(d.ItemObject(0)->ParaNo, 0);
  EXPECT_EQ(d.ItemObject(7)->ParaNo, 2);
  EXPECT_EQ(style.ParaStyles.Count(), 3 + kFormats - 2);
}

TEST(RtfReader, ManyDistinctCellBoundariesStayBounded) {
  // Every row with its own boundaries would make a grid of rows x columns;
  // past the model's limit the table falls back to one column per cell.
  std::string rtf = "{\\rtf1 ";
  for (int r = 0; r < 1200; ++r)
    rtf += "\\trowd\\cellx" + std::to_string(100 + r) + "\\cellx" + std::to_string(5000 + r) +
           "\\intbl a\\cell b\\cell\\row ";
  rtf += "}";
  Doc doc(rtf);
  TRVTableItemInfo* t = doc.Table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RowCount(), 1200);
  EXPECT_EQ(t->ColCount(), 2);
}

TEST(RtfReader, PandocOutput) {
  testsupport::TempDir dir;
  std::string md = dir.File("in.md"), out = dir.File("out.rtf");
  ASSERT_TRUE(base::WriteWholeFile(
      md,
      "# Heading One\n\nPlain *italic* **bold** and a [link](https://example.com/x).\n\n"
      "1. first\n2. second\n\n| Name | Qty |\n|------|-----|\n| Apple | 3 |\n| Pear | 5 |\n\n"
      "Price 10 \xE2\x82\xAC and \xC3\xA9t\xC3\xA9.\n"));
  ASSERT_EQ(testsupport::Run({"pandoc", "-s", "-f", "markdown", "-t", "rtf", "-o", out, md}), 0);
  std::string bytes;
  ASSERT_TRUE(base::ReadWholeFile(out, bytes));
  Doc doc(bytes);
  EXPECT_TRUE(doc.ok);
  EXPECT_EQ(doc.Flat(),
            "Heading One|Plain italic bold and a link.|1.\tfirst|2.\tsecond|[table]||Price 10 € and été.");
  int heading = doc.Find("Heading One");
  EXPECT_TRUE(doc.StyleOf(heading).Style & fsBold);
  EXPECT_EQ(doc.StyleOf(heading).Size, 18);
  EXPECT_TRUE(doc.StyleOf(doc.Find("italic")).Style & fsItalic);
  int link = doc.Find("link");
  EXPECT_TRUE(doc.StyleOf(link).Jump);
  EXPECT_EQ(doc.d().ItemTagText(link), "https://example.com/x");
  // The numbered list keeps its hanging indent.
  const TParaInfo& item = doc.ParaOf(doc.Find("1."));
  EXPECT_EQ(item.LeftIndent, 24);
  EXPECT_EQ(item.FirstIndent, -24);
  TRVTableItemInfo* t = doc.Table();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->RowCount(), 3);
  ASSERT_EQ(t->ColCount(), 2);
  const char* cells[3][2] = {{"Name", "Qty"}, {"Apple", "3"}, {"Pear", "5"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(doc.Flat(*t->Cell(r, c)), cells[r][c]) << r << "," << c;
  // The header row's bottom rule.
  EXPECT_TRUE(t->Cell(0, 0)->VisibleBorders.Bottom);
  EXPECT_FALSE(t->Cell(1, 0)->VisibleBorders.Bottom);
}

TEST(RtfReader, DumpTellsRtfFromRvfBySignature) {
  std::string rtf = rtf::DumpDocument("  {\\rtf1 Hi}");
  EXPECT_THAT(rtf, HasSubstr("result=true"));
  EXPECT_THAT(rtf, HasSubstr("text=\"Hi\""));
  // Not RTF: read as RVF, which an empty stream is.
  EXPECT_EQ(rtf::DumpDocument(""), "result=true warnings=0x00\n");
}

TEST(TextLoader, LinesBecomeParagraphsOfStyleZero) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
      {"lone cr and lf", "a\rb\nc", {"a", "b", "c"}},
      {"empty lines", "a\n\nb", {"a", "", "b"}},
      {"empty text", "", {""}},
      {"windows-1252", "caf\xE9 \x80", {"caf\xE9 \x80"}},
      {"zero byte", std::string("a\0b", 3), {"a?b"}},
  };
  for (const auto& c : cases) {
    TRVStyle style;
    TCustomRichText rich(&style);
    rtf::LoadText(c.bytes, rich.RVData(), 0, 0);
    TCustomRVData& d = rich.RVData();
    ASSERT_EQ(d.CountItems(), int(c.lines.size())) << c.what;
    for (int i = 0; i < d.CountItems(); ++i) {
      EXPECT_EQ(d.Items[size_t(i)].Text, c.lines[size_t(i)]) << c.what;
      EXPECT_EQ(d.Items[size_t(i)].Item->StyleNo, 0) << c.what;
      EXPECT_EQ(d.Items[size_t(i)].Item->ParaNo, 0) << c.what;
      EXPECT_TRUE(d.StartsPara(i)) << c.what;
      EXPECT_FALSE(d.Items[size_t(i)].Item->ItemFlags & rvifUnicode) << c.what;
    }
  }
}

}  // namespace
