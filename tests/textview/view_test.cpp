// The rich-text view shows the document model: what a reader sees is read
// back from the QTextDocument (text, formats, tables, pictures), and links,
// selection and copying are driven as the mouse and keyboard drive them.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QApplication>
#include <QBuffer>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QClipboard>
#include <QScrollBar>
#include <QUrl>

#include "base/streams.h"
#include "textview/TextView.h"
#include "rvf/RVItem.h"
#include "rvf/RVLabelItem.h"
#include "rvf/RVNote.h"
#include "rvf/RVSeqItem.h"
#include "rvf/RVTable.h"
#include "sampledocument.h"
#include "support/qt/eventwait.h"

using namespace rvf;

namespace {

// Bundles a view with the style sheet it draws from. The view holds a pointer to `style`, so
// `style` has to stay declared before it: members are built in this order and destroyed in
// reverse.
struct View {
  TRVStyle style;
  textview::TRichText view{&style};
  View() {
    view.Control().Options |= rvoTagsArePChars;
    view.resize(600, 500);
  }
  // Through the writer and the reader, as the popups get it.
  void LoadSample(int copies = 1) {
    // The source document and its style sheet die when this returns. What the view shows can
    // therefore come only from the saved bytes, so a property lost in writing or reading shows up
    // as a failed expectation.
    TRVStyle s;
    TCustomRichText rich(&s);
    sample::BuildSampleDocument(rich, copies);
    base::MemoryStream m(sample::SaveRVF(rich));
    // A failed ASSERT leaves this helper only. The calling test goes on with whatever the view
    // holds and fails again further down.
    ASSERT_TRUE(view.LoadRVFStream(m));
  }
  QTextDocument& doc() { return *view.document(); }
  // Gives the innermost table around the first block that lies in one, or null if no block does.
  // Bordered paragraphs are laid out as tables too, so a box placed ahead of the wanted table
  // would be returned instead.
  QTextTable* FirstTable() {
    for (QTextBlock b = doc().begin(); b.isValid(); b = b.next())
      if (auto* t = qobject_cast<QTextTable*>(QTextCursor(b).currentTable())) return t;
    return nullptr;
  }
  // The character format at the start of the first occurrence of `text`.
  QTextCharFormat FormatOf(const QString& text) {
    QTextCursor c = doc().find(text);
    EXPECT_FALSE(c.isNull()) << text.toStdString();
    // A cursor reports the format of the character before it. Standing at the start of the match
    // it would give the format of the preceding text, so it moves one character in, which also
    // drops the selection.
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
  }
  // A point inside the text, between its second and third characters, in viewport coordinates. It
  // depends on the scroll position, so it has to be taken again after any scrolling.
  QPoint PointOf(const QString& text) {
    QTextCursor c = doc().find(text);
    c.setPosition(c.selectionStart() + 2);
    return view.cursorRect(c).center();
  }
  void Mouse(QEvent::Type type, QPoint at) {
    // The button that caused the event is the left one in every case, but on a release it is no
    // longer among the buttons held down. The event goes to the viewport, which is where a scroll
    // area gets its mouse input, and is handled before sendEvent returns.
    QMouseEvent e(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &e);
  }
};

TEST(TextView, SampleDocumentShowsItsParts) {
  View v;
  v.LoadSample();
  v.view.Format();
  // Format may convert only the beginning and leave the rest to the event loop. This converts the
  // remainder at once, so the test can read the whole document without running events.
  v.view.FinishFormatting();
  const QString text = v.view.PlainText();
  // List markers show their numbers.
  EXPECT_TRUE(text.contains("1.\tOpen the book")) << text.toStdString();
  EXPECT_TRUE(text.contains("3.\tSelect some text"));
  // Styles: the heading is bold, blue and centred; keywords italic maroon.
  QTextCharFormat heading = v.FormatOf("A sample document");
  EXPECT_EQ(heading.fontWeight(), QFont::Bold);
  EXPECT_EQ(heading.fontPointSize(), 18);
  EXPECT_EQ(heading.foreground().color(), QColor(0, 0, 255));
  EXPECT_EQ(v.doc().find("A sample document").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  QTextCharFormat keywords = v.FormatOf("text styles");
  EXPECT_TRUE(keywords.fontItalic());
  EXPECT_EQ(keywords.foreground().color(), QColor(128, 0, 0));
  EXPECT_EQ(v.FormatOf("Ctrl+C copies").background().color(), QColor(0xEE, 0xEE, 0xEE));

  // The table with its spans and cell colours.
  QTextTable* t = v.FirstTable();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rows(), 4);
  EXPECT_EQ(t->columns(), 3);
  // Row 0 has two cells: column 0, and one over columns 1 and 2. In column 0 a cell starting in
  // row 2 also covers row 3, so the first cell that row 3 has of its own is in column 1.
  EXPECT_EQ(t->cellAt(0, 1).columnSpan(), 2);
  EXPECT_EQ(t->cellAt(2, 0).rowSpan(), 2);
  EXPECT_EQ(t->cellAt(0, 0).format().background().color(), QColor(0x20, 0x50, 0x80));
  QTextCursor lemon = t->cellAt(3, 1).firstCursorPosition();
  lemon.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  EXPECT_EQ(lemon.selectedText(), "Lemon: all year");

  // The picture is drawn at its size.
  QTextCursor pic = v.doc().find(QString(QChar::ObjectReplacementCharacter));
  ASSERT_FALSE(pic.isNull());
  QTextImageFormat img = pic.charFormat().toImageFormat();
  // The text holds only a placeholder character whose format names the picture. The pixels are a
  // resource of the document under that name, so the size checked is that of the stored image.
  QImage shown = v.doc().resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
  EXPECT_EQ(shown.size(), QSize(240, 150));

  // The bordered paragraph sits in a box with its background and offsets.
  QTextCursor tip = v.doc().find("Tip: ");
  QTextTable* box = tip.currentTable();
  // The box is itself a table, and the paragraph's border, offsets and background are read from
  // the format of its cell (0, 0), not from the block format.
  ASSERT_NE(box, nullptr);
  QTextTableCellFormat cell = box->cellAt(0, 0).format().toTableCellFormat();
  EXPECT_EQ(cell.topBorder(), 1);
  EXPECT_EQ(cell.leftPadding(), 6);
  EXPECT_EQ(cell.background().color(), QColor(0xFF, 0xF8, 0xE0));
}

TEST(TextView, LinksReachOnJumpWithTheirItem) {
  View v;
  v.LoadSample();
  v.view.Format();
  v.view.FinishFormatting();
  std::vector<std::string> tags;
  // The handler gets just a jump number. LocateJump turns it into the container and the index of
  // the item there, and the link's target is that item's tag. If it fails, the ASSERT leaves the
  // lambda before anything is pushed, and the comparison of `tags` below fails as well.
  v.view.OnJump = [&](int id) {
    TCustomRVData* d = nullptr;
    int item = -1;
    ASSERT_TRUE(v.view.LocateJump(id, d, item));
    tags.push_back(d->ItemTagText(item));
  };
  ASSERT_EQ(v.view.JumpCount(), 2);
  QTextCharFormat link = v.FormatOf("visit example.com");
  EXPECT_TRUE(link.isAnchor());
  v.view.show();
  ASSERT_TRUE(testsupport::WaitFor([&] { return v.view.isVisible(); }));
  // A click on the link, as the mouse gives it.
  QPoint at = v.PointOf("visit example.com");
  v.view.ensureCursorVisible();
  v.view.verticalScrollBar()->setValue(v.view.verticalScrollBar()->maximum());
  // Measured after the scroll bar has moved, because the same text now has other viewport
  // coordinates. The click lands only if the link is in view at this scroll position.
  at = v.PointOf("visit example.com");
  v.Mouse(QEvent::MouseButtonPress, at);
  v.Mouse(QEvent::MouseButtonRelease, at);
  // The second link is followed by its number, without the mouse. Numbers count from 0, so with
  // two links 0 and 1 are valid, and both 2 and -1 must be refused below.
  v.view.ClickJump(1);
  EXPECT_EQ(tags, (std::vector<std::string>{"https://example.com/", "mailto:reader@example.com"}));
  TCustomRVData* d = nullptr;
  int item = -1;
  EXPECT_FALSE(v.view.LocateJump(2, d, item));
  EXPECT_FALSE(v.view.LocateJump(-1, d, item));
}

TEST(TextView, DoubleClickSelectsAWordAndCopyGivesPlainAndRichText) {
  View v;
  v.LoadSample();
  v.view.Format();
  v.view.show();
  ASSERT_TRUE(testsupport::WaitFor([&] { return v.view.isVisible(); }));
  QPoint at = v.PointOf("numbered list");
  // Qt reports a double click as press, release, double click, release: the double click event
  // takes the place of the second press. The point lies within "numbered", so the selection must
  // end before the space.
  v.Mouse(QEvent::MouseButtonPress, at);
  v.Mouse(QEvent::MouseButtonRelease, at);
  v.Mouse(QEvent::MouseButtonDblClick, at);
  v.Mouse(QEvent::MouseButtonRelease, at);
  EXPECT_EQ(v.view.textCursor().selectedText(), "numbered");
  v.view.selectAll();
  v.view.copy();
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasText());
  EXPECT_TRUE(mime->text().contains("Red or green"));
  EXPECT_TRUE(mime->hasHtml());
  EXPECT_TRUE(mime->html().contains("font-weight"));
}

TEST(TextView, PicturesThatDoNotDecodeShowTheInvalidPicture) {
  View v;
  TCustomRVData& d = v.view.RVData();
  // The first string begins with the JPEG start marker FF D8 but has no picture after it, so
  // recognising the signature is not enough to decode it.
  for (const char* bytes : {"\xFF\xD8 not really a jpeg", ""}) {
    auto pic = CreateItemByStyleNo(-3, &d);
    // The cast is unchecked and relies on style number -3 creating a graphic item. The same holds
    // for the other style numbers and casts in these tests.
    auto* g = static_cast<TRVGraphicItemInfo*>(pic.get());
    g->Image = RVPicture{"TJPEGImage", bytes, 0, 0};
    g->HasImage = true;
    // Paragraph 0 starts a new paragraph, where -1 would continue the last one. Each picture thus
    // gets its own block; side by side with equal formats they would be walked as a single
    // fragment and counted once.
    pic->ParaNo = 0;
    d.AppendItem({}, std::move(pic));
  }
  v.view.Format();
  v.view.FinishFormatting();
  int pictures = 0;
  for (QTextBlock b = v.doc().begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) {
        QString name = it.fragment().charFormat().toImageFormat().name();
        QImage img = v.doc().resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        EXPECT_EQ(img.size(), QSize(16, 16));
        ++pictures;
      }
  // The size check above runs only for pictures that were found, so without this count a view that
  // dropped them would pass.
  EXPECT_EQ(pictures, 2);
}

TEST(TextView, BackgroundMarginsAndPageBreaks) {
  View v;
  TCustomRVData& d = v.view.RVData();
  d.AppendText8("first", 0, RVTag::NoString(), 0);
  d.AppendText8("second", 0, RVTag::NoString(), 0);
  // Items count from 0, so the break goes before "second".
  d.SetItemPageBreak(1, true);
  v.view.Control().Color = 0x00FFFF;  // yellow, as 0x00BBGGRR
  v.view.Control().LeftMargin = 20;
  v.view.Format();
  v.view.FinishFormatting();
  EXPECT_EQ(v.view.viewport()->palette().color(QPalette::Base), QColor(255, 255, 0));
  EXPECT_EQ(v.doc().rootFrame()->frameFormat().leftMargin(), 20);
  QTextBlock second = v.doc().find("second").block();
  EXPECT_EQ(second.blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
  // A page break shows in two places: the block after it carries the policy for paged output, and
  // the block before it carries a trailing rule.
  EXPECT_TRUE(second.previous().blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
}

TEST(TextView, BackgroundPictureByItsStyle) {
  QImage red(20, 20, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  red.save(&buf, "PNG");
  struct Case {
    // `red` is a point the picture must cover and `white` one it must leave in the background
    // colour. A negative x means the style leaves no such point to check.
    uint8_t style;
    QPoint red, white;
  };
  // The picture is 20 by 20 in a view of 200 by 200. Centred it covers 90 to 109 both ways, at the
  // bottom right 180 to 199. Tiled, the point (150, 30) falls in the tile from (140, 20) to (159,
  // 39), which none of the single placements reaches.
  const Case cases[] = {
      {bsCentered, {100, 100}, {5, 5}},
      {bsTopLeft, {5, 5}, {100, 100}},
      {bsBottomRight, {195, 195}, {5, 5}},
      {bsStretched, {5, 195}, {-1, -1}},
      {bsTiled, {150, 30}, {-1, -1}},
  };
  for (const auto& c : cases) {
    View v;
    // Without scroll bars and frame the viewport is exactly the 200 by 200 the points are worked
    // out for.
    v.view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v.view.setFrameStyle(QFrame::NoFrame);
    v.view.resize(200, 200);
    v.view.Control().Color = 0xFFFFFF;
    v.view.Control().Background.Style = c.style;
    v.view.Control().Background.Bitmap = RVPicture{"TPngImage", png.toStdString(), 20, 20};
    v.view.Format();
    QImage shot = v.view.viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(c.red)), QColor(Qt::red)) << int(c.style);
    if (c.white.x() >= 0) {
      EXPECT_EQ(QColor(shot.pixel(c.white)), QColor(Qt::white)) << int(c.style);
    }
  }
}

TEST(TextView, TableRulesRunBetweenRowsAndColumns) {
  View v;
  TCustomRVData& d = v.view.RVData();
  auto table = std::make_unique<TRVTableItemInfo>(&d);
  table->StyleNo = -60;
  table->Reset(2, 2);
  table->HRuleWidth = 2;
  table->HRuleColor = 0x0000FF;
  table->VRuleWidth = 1;
  table->Tag = RVTag::NoString();
  d.AppendItem({}, std::move(table));
  v.view.Format();
  QTextTable* t = v.FirstTable();
  ASSERT_NE(t, nullptr);
  auto fmt = [&](int r, int c) { return t->cellAt(r, c).format().toTableCellFormat(); };
  // A rule is drawn as the bottom or right border of the cell before it. Two rows and two columns
  // therefore give one rule each way, and the last row and column have none. The top border stays
  // 0, or the rule would be doubled.
  EXPECT_EQ(fmt(0, 0).bottomBorder(), 2);
  EXPECT_EQ(fmt(0, 0).bottomBorderBrush().color(), QColor(255, 0, 0));
  EXPECT_EQ(fmt(1, 0).bottomBorder(), 0);  // not below the last row
  EXPECT_EQ(fmt(0, 0).topBorder(), 0);
  EXPECT_EQ(fmt(0, 0).rightBorder(), 1);
  EXPECT_EQ(fmt(0, 1).rightBorder(), 0);
}

TEST(TextView, LargeDocumentShowsItsFirstPageThenTheRest) {
  View v;
  v.LoadSample(400);
  v.view.Format();
  // The first look holds the start of the document, not all of it.
  EXPECT_TRUE(v.view.PlainText().startsWith("A sample document"));
  // Far more than a first look converts on any machine.
  EXPECT_TRUE(v.view.Formatting()) << "the whole document was converted before the window showed";
  v.view.show();
  // FinishFormatting is not called here: the rest of the document has to arrive through the events
  // that WaitFor runs.
  ASSERT_TRUE(testsupport::WaitFor([&] { return !v.view.Formatting(); }));
  // The reader still sees the top, with the cursor there.
  EXPECT_EQ(v.view.verticalScrollBar()->value(), 0);
  EXPECT_EQ(v.view.textCursor().position(), 0);
  EXPECT_EQ(v.view.PlainText().count("Lemon: all year"), 400);
  // Each copy of the sample has two links, so 400 copies give 800, and the numbering runs on
  // across the part converted later.
  EXPECT_EQ(v.view.JumpCount(), 800);
}

TEST(TextView, NoteTextsFollowTheDocumentAndTheirNumbersLeadThere) {
  View v;
  TCustomRVData& d = v.view.RVData();
  d.AppendText8("Body text", 0, RVTag::NoString(), 0);
  for (const char* text : {"First note.", "Second note."}) {
    auto note = CreateItemByStyleNo(-203, &d);
    auto* n = static_cast<TCustomRVNoteItemInfo*>(note.get());
    n->Document()->AppendText8(text, 0, RVTag::NoString(), 0);
    note->ParaNo = -1;
    note->Tag = RVTag::NoString();
    d.AppendItem({}, std::move(note));
    // Comes after the append because it takes the item's index in `d`, which for the newest item
    // is CountItems() - 1. The order of these calls gives the notes their numbers 1 and 2.
    d.ListSequence(d.CountItems() - 1);
  }
  d.AppendText8("More body.", 0, RVTag::NoString(), 0);
  v.view.Format();
  v.view.FinishFormatting();
  const QString text = v.view.PlainText();
  EXPECT_TRUE(text.startsWith("Body text12\nMore body.")) << text.toStdString();
  EXPECT_TRUE(text.contains("1 First note.")) << text.toStdString();
  EXPECT_TRUE(text.contains("2 Second note.")) << text.toStdString();
  // The number in the text is a link to the note's text.
  QTextCursor ref = v.doc().find("Body text");
  // One past the end of "Body text" puts the cursor behind the "1", so the format read is that of
  // the number. The link counts notes from 0 while the number shown counts from 1.
  ref.setPosition(ref.selectionEnd() + 1);
  EXPECT_EQ(ref.charFormat().anchorHref(), "rvnote:0");
  EXPECT_TRUE(v.doc().find("First note.").block().text().startsWith("1"));
}

TEST(TextView, LabelsAndSequencesShowTheirText) {
  View v;
  TCustomRVData& d = v.view.RVData();
  auto label = CreateItemByStyleNo(-200, &d);
  static_cast<TRVLabelItemInfo*>(label.get())->Text = "Figure";
  static_cast<TRVLabelItemInfo*>(label.get())->TextStyleNo = 1;
  label->ParaNo = 0;
  d.AppendItem({}, std::move(label));
  for (int i = 0; i < 2; ++i) {
    auto seq = CreateItemByStyleNo(-202, &d);
    auto* s = static_cast<TRVSeqItemInfo*>(seq.get());
    s->SeqName = "figure";
    s->NumberType = rvseqUpperRoman;
    // Both items ask to start from 1, yet the second shows II: items with the same sequence name
    // share one count, and a repeated start value does not restart it.
    s->StartFrom = 1;
    seq->ParaNo = -1;
    d.AppendItem({}, std::move(seq));
    d.ListSequence(d.CountItems() - 1);
    d.AppendText8(i == 0 ? " and " : ".", 0, RVTag::NoString(), -1);
  }
  v.view.Format();
  v.view.FinishFormatting();
  EXPECT_EQ(v.view.PlainText(), "FigureI and II.");
  EXPECT_EQ(v.FormatOf("Figure").fontWeight(), QFont::Bold);
}

TEST(TextView, NumbersInCellsFollowTheReadingOrder) {
  // "<1>" before a table, "<2>" and a footnote in its first cell, "<3>" in a
  // table nested in its second cell, "<4>" and a footnote after it.
  TRVStyle style;
  TCustomRichText rich(&style);
  rich.Options |= rvoTagsArePChars;
  // Adds a numbered item to any container, including a cell. The angle brackets of the format set
  // these numbers apart from the footnote numbers, so the pattern below finds only them.
  auto seq = [](TCustomRVData& d) {
    auto item = CreateItemByStyleNo(-202, &d);
    auto* s = static_cast<TRVSeqItemInfo*>(item.get());
    s->SeqName = "figure";
    s->FormatString = "<%s>";
    item->ParaNo = -1;
    item->Tag = RVTag::NoString();
    d.AppendItem({}, std::move(item));
  };
  auto footnote = [](TCustomRVData& d, const char* text) {
    auto item = CreateItemByStyleNo(-203, &d);
    static_cast<TCustomRVNoteItemInfo*>(item.get())->Document()->AppendText8(text, 0, RVTag::NoString(), 0);
    item->ParaNo = -1;
    item->Tag = RVTag::NoString();
    d.AppendItem({}, std::move(item));
  };
  auto table = [](TCustomRVData& d, int cols) {
    auto t = std::make_unique<TRVTableItemInfo>(&d);
    t->Reset(1, cols);
    t->Tag = RVTag::NoString();
    TRVTableItemInfo* raw = t.get();
    d.AppendItem({}, std::move(t));
    // Moving the unique_ptr hands over ownership but leaves the table where it is, so the raw
    // pointer stays usable for filling the cells as long as the container keeps the item.
    return raw;
  };
  TCustomRVData& d = rich.RVData();
  d.AppendText8("Before", 0, RVTag::NoString(), 0);
  seq(d);
  TRVTableItemInfo* outer = table(d, 2);
  seq(*outer->Cell(0, 0));
  footnote(*outer->Cell(0, 0), "In a cell.");
  seq(*table(*outer->Cell(0, 1), 1)->Cell(0, 0));
  d.AppendText8("After", 0, RVTag::NoString(), 0);
  seq(d);
  footnote(d, "After the table.");

  View v;
  base::MemoryStream m(sample::SaveRVF(rich));
  ASSERT_TRUE(v.view.LoadRVFStream(m));
  v.view.Format();
  v.view.FinishFormatting();
  const QString text = v.view.PlainText();
  QStringList shown;
  for (auto it = QRegularExpression("<\\d+>").globalMatch(text); it.hasNext();) shown << it.next().captured();
  // The matches come in text order. Had the top-level items been numbered before those in cells,
  // "After" would have got 2 and the line would read "<1> <3> <4> <2>". The footnotes keep a count
  // of their own, so the one in the cell is 1 and the one after the table is 2.
  EXPECT_EQ(shown.join(" ").toStdString(), "<1> <2> <3> <4>") << text.toStdString();
  EXPECT_TRUE(text.contains("1 In a cell.")) << text.toStdString();
  EXPECT_TRUE(text.contains("2 After the table.")) << text.toStdString();
}

TEST(TextView, RtfAndTextLoad) {
  View v;
  ASSERT_TRUE(v.view.LoadRTF("{\\rtf1 {\\b Bold} and {\\field{\\*\\fldinst HYPERLINK \"http://x.org\"}{\\fldrslt x}}\\par}"));
  v.view.Format();
  v.view.FinishFormatting();
  EXPECT_EQ(v.view.PlainText(), "Bold and x");
  EXPECT_EQ(v.FormatOf("Bold").fontWeight(), QFont::Bold);
  EXPECT_EQ(v.view.JumpCount(), 1);
  // The byte E9 is é in the Western single-byte encoding and would not be valid UTF-8 here.
  // Loading replaces the RTF content, and the CR LF pair becomes a single line break.
  v.view.LoadText("caf\xE9\r\nline two", 0, 0);
  v.view.Format();
  v.view.FinishFormatting();
  EXPECT_EQ(v.view.PlainText(), QString::fromUtf8("café\nline two"));
}

}  // namespace
