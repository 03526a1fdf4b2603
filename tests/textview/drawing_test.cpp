// What the view draws of items and settings that Qt's own rich text has no
// form for: horizontal lines in their colour, width and style; the layout's
// text-width limits; links at the start of a note's text.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <string>
#include <vector>

#include "base/streams.h"
#include "platform/qtext.h"
#include "rvf/RVItem.h"
#include "rvf/RVNote.h"
#include "rvf/fixture_lang.h"
#include "support/qt/eventwait.h"
#include "textview/TextView.h"

using namespace rvf;

namespace {

std::string Fixture(const std::string& name) {
  return rvftest::CompileFixtureFile(VANTLE_SOURCE_DIR "/tests/textview/fixtures", name);
}

struct View {
  TRVStyle style;
  textview::TRichText view{&style};
  // Shown, so that the window's size reaches the view's layout.
  View(int width, int height) {
    view.Control().Options |= rvoTagsArePChars;
    view.setFrameStyle(QFrame::NoFrame);
    view.resize(width, height);
    view.show();
    EXPECT_TRUE(testsupport::WaitFor([&] { return view.isVisible() && view.viewport()->width() > 0; }));
  }
  void Load(const std::string& bytes) {
    base::MemoryStream m(bytes);
    ASSERT_TRUE(view.LoadRVFStream(m));
    view.Format();
    view.FinishFormatting();
  }
  QTextDocument& doc() { return *view.document(); }
  // The tables of the document's root frame, in order.
  std::vector<QTextTable*> Tables() {
    std::vector<QTextTable*> out;
    for (QTextFrame* f : doc().rootFrame()->childFrames())
      if (auto* t = qobject_cast<QTextTable*>(f)) out.push_back(t);
    return out;
  }
};

TEST(ViewDrawing, HorizontalLinesInTheirColourWidthAndStyle) {
  View v(320, 400);
  v.view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  v.Load(Fixture("lines-every-style"));
  const QColor text0 = platform::WinColor(v.style.TextStyles[0].Color);
  const QColor shadow(128, 128, 128);
  using S = QTextFrameFormat::BorderStyle;
  struct Line {
    QColor top;
    qreal width;
    S style;
    bool box;
  };
  const Line lines[] = {
      {text0, 1, S::BorderStyle_Solid, false},                // the defaults
      {QColor(255, 0, 0), 1, S::BorderStyle_Solid, false},    // 255 is red (0x00BBGGRR)
      {QColor(0, 0, 255), 6, S::BorderStyle_Solid, false},    // a bar
      {QColor(0, 128, 0), 1, S::BorderStyle_Solid, true},     // an outline 8 high
      {shadow, 1, S::BorderStyle_Solid, true},                // sunken
      {QColor(0, 128, 128), 2, S::BorderStyle_Dotted, false},
      {QColor(0, 128, 128), 6, S::BorderStyle_Dotted, false},
      {QColor(255, 0, 255), 3, S::BorderStyle_Dashed, false},
  };
  const std::vector<QTextTable*> tables = v.Tables();
  ASSERT_EQ(tables.size(), std::size(lines));
  const QImage shot = v.view.viewport()->grab().toImage();
  for (size_t k = 0; k < tables.size(); ++k) {
    const Line& l = lines[k];
    const QTextTableCellFormat f = tables[k]->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_EQ(f.topBorder(), l.width) << k;
    EXPECT_EQ(f.topBorderStyle(), l.style) << k;
    EXPECT_EQ(f.topBorderBrush().color(), l.top) << k;
    EXPECT_EQ(f.bottomBorder() > 0, l.box) << k;
    // It spans the text's width, and solid edges show in their colour.
    const QRectF r = v.doc().documentLayout()->frameBoundingRect(tables[k]);
    EXPECT_GE(r.width(), v.doc().textWidth() - v.view.Control().LeftMargin - v.view.Control().RightMargin - 1) << k;
    if (l.style == S::BorderStyle_Solid) {
      // Down the middle of the line's box: its first painted rows. (Edges
      // are drawn across the cell's border line, partly into the margin.)
      const int x = int(r.center().x());
      int y = int(r.top()) - 8;
      while (y < int(r.bottom()) && QColor(shot.pixel(x, y)) == QColor(Qt::white)) ++y;
      int rows = 0;
      while (y + rows < shot.height() && QColor(shot.pixel(x, y + rows)) == l.top) ++rows;
      EXPECT_EQ(rows, int(l.width)) << k << " at " << x << "," << y << ": "
                                    << QColor(shot.pixel(x, y)).name().toStdString();
    }
    if (l.box) {
      // Eight high in all: the inside is six.
      const QTextBlock inside = tables[k]->cellAt(0, 0).firstCursorPosition().block();
      EXPECT_EQ(inside.blockFormat().lineHeight(), 6) << k;
    }
  }
}

TEST(ViewDrawing, TextWidthFollowsTheLayoutLimits) {
  // A layout section: margins 5, MinTextWidth and MaxTextWidth as given.
  auto withLayout = [](int minWidth, int maxWidth) {
    TRVLayoutInfo l;
    l.LeftMargin = l.RightMargin = l.TopMargin = l.BottomMargin = 5;
    l.MinTextWidth = minWidth;
    l.MaxTextWidth = maxWidth;
    base::MemoryStream hex;
    l.WriteHex(hex, false);
    std::string words;
    for (int i = 0; i < 60; ++i) words += "word ";
    return "-8 1 3\r\n-9 2 0 0 0 0 3\r\n\r\n" + hex.Bytes() + "0 1 0 0 0 0\r\n" + words + "\r\n";
  };
  struct Case {
    const char* what;
    int minWidth, maxWidth, viewWidth;
    int textWidth;  // between the margins; 0: the window's
  };
  const Case cases[] = {
      {"no limits", 0, 0, 600, 0},
      {"at most 200", 0, 200, 600, 200},
      {"at most 200, narrower window", 0, 200, 150, 0},
      {"at least 400, narrower window", 400, 0, 300, 400},
      {"at least 400, wider window", 400, 0, 600, 0},
  };
  for (const Case& c : cases) {
    View v(c.viewWidth, 300);
    v.view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v.Load(withLayout(c.minWidth, c.maxWidth));
    const int expected = (c.textWidth ? c.textWidth : v.view.viewport()->width() - 10) + 10;
    EXPECT_EQ(int(v.doc().textWidth()), expected) << c.what;
    // The paragraph wraps inside that width.
    const QRectF para = v.doc().documentLayout()->blockBoundingRect(v.doc().firstBlock());
    EXPECT_LE(para.right(), expected) << c.what;
    EXPECT_GT(v.doc().firstBlock().layout()->lineCount(), 1) << c.what;
    // Wider than the window, the text scrolls sideways.
    EXPECT_EQ(v.view.horizontalScrollBar()->maximum() > 0, expected > v.view.viewport()->width()) << c.what;
  }
  // The limit holds as the window is resized.
  View v(600, 300);
  v.Load(withLayout(0, 200));
  EXPECT_EQ(int(v.doc().textWidth()), 210);
  v.view.resize(120, 300);
  EXPECT_EQ(int(v.doc().textWidth()), v.view.viewport()->width());
  v.view.resize(700, 300);
  EXPECT_EQ(int(v.doc().textWidth()), 210);
}

TEST(ViewDrawing, ALinkFirstInANoteTextIsALink) {
  View v(500, 400);
  TCustomRVData& d = v.view.RVData();
  d.AppendText8("Body", 0, RVTag::NoString(), 0);
  auto note = CreateItemByStyleNo(-203, &d);
  TCustomRVData& text = *static_cast<TCustomRVNoteItemInfo*>(note.get())->Document();
  const int jump = 4;  // "Jump 1" of the default sheet
  ASSERT_TRUE(v.style.TextStyles[jump].Jump);
  text.AppendText8("first link", jump, RVTag::String("http://first.example/"), 0);
  text.AppendText8(" then ", 0, RVTag::NoString(), -1);
  text.AppendText8("second link", jump, RVTag::String("http://second.example/"), -1);
  note->ParaNo = -1;
  note->Tag = RVTag::NoString();
  d.AppendItem({}, std::move(note));
  d.ListSequence(d.CountItems() - 1);
  v.view.Format();
  v.view.FinishFormatting();
  std::vector<std::string> clicked;
  v.view.OnJump = [&](int id) {
    TCustomRVData* doc = nullptr;
    int item = -1;
    ASSERT_TRUE(v.view.LocateJump(id, doc, item));
    clicked.push_back(doc->ItemTagText(item));
  };
  ASSERT_EQ(v.view.JumpCount(), 2);
  for (const char* link : {"first link", "second link"}) {
    QTextCursor c = v.doc().find(link);
    ASSERT_FALSE(c.isNull()) << link;
    c.setPosition(c.selectionStart() + 1);
    EXPECT_TRUE(c.charFormat().isAnchor()) << link;
    const QString href = c.charFormat().anchorHref();
    ASSERT_TRUE(href.startsWith("rvjump:")) << link;
    v.view.ClickJump(href.mid(7).toInt());
  }
  EXPECT_EQ(clicked, (std::vector<std::string>{"http://first.example/", "http://second.example/"}));
}

}  // namespace
