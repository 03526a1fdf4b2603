// Documents the readers accept although their items name what the style
// sheet does not hold (a style dropped by a later section, a paragraph's
// default that is not there, a list level of -1), give lengths no screen
// holds, or nest as deep as the reader goes: the view lays each out and paints it without an
// exception, shows what was read, draws the faulty items with the default
// and reports each kind of fault once on stderr.
#include <gtest/gtest.h>

#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <string>
#include <vector>

#include "base/streams.h"
#include "platform/qtext.h"
#include "rvf/fixture_lang.h"
#include "rvf/nested_docs.h"
#include "rvf/RVItem.h"
#include "rvf/RVLabelItem.h"
#include "textview/TextView.h"

using namespace rvf;

namespace {

std::string Fixture(const std::string& name) {
  return rvftest::CompileFixtureFile(VANTLE_SOURCE_DIR "/tests/textview/fixtures", name);
}

// A document window's view, loaded, laid out and painted; what it said on
// stderr meanwhile.
struct Shown {
  TRVStyle style;
  textview::TRichText view{&style};
  bool loaded = false;
  std::string said;
  explicit Shown(const std::string& bytes) {
    view.Control().Options |= rvoTagsArePChars;
    view.resize(500, 400);
    testing::internal::CaptureStderr();
    base::MemoryStream m(bytes);
    loaded = view.LoadRVFStream(m);
    view.Format();
    view.FinishFormatting();
    painted = view.viewport()->grab().toImage();
    // The whole document, laid out as for a page of its own.
    view.document()->setTextWidth(320);
    laidOut = view.document()->size();
    said = testing::internal::GetCapturedStderr();
  }
  QImage painted;
  QSizeF laidOut;
  QTextCharFormat FormatOf(const QString& text) {
    QTextCursor c = view.document()->find(text);
    EXPECT_FALSE(c.isNull()) << text.toStdString();
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
  }
};

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ViewFaults, EveryCraftedDocumentLaysOutAndPaints) {
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    const char* shows;
    std::vector<std::string> reports;
  };
  const int deeper = TCustomRVData::kMaxNesting;
  const Case cases[] = {
      {"a list level of -1", Fixture("marker-level-negative"), false, "read before the marker",
       {"list 0 has no level -1"}},
      {"every style link at the largest number", Fixture("style-links-largest"), true, "Label", {}},
      {"styles replaced after the items", Fixture("styles-replaced-after-items"), true, "heading text",
       {"text style 5 is not in the style sheet", "paragraph style 1 is not in the style sheet",
        "list 1 has no level 0"}},
      {"a paragraph default outside the sheet", Fixture("para-default-style-outside"), true,
       "in the paragraph's default style", {"text style 99 is not in the style sheet"}},
      {"lines of every style", Fixture("lines-every-style"), true, "below", {}},
      {"margins and text widths of the largest number", Fixture("layout-lengths-largest"), true,
       "text inside the largest margins", {}},
      {"notes nested past the bound", rvftest::NestedNotesRVF(deeper), true, "after", {}},
      {"tables nested past the bound", rvftest::NestedTablesRVF(deeper), true, "after", {}},
  };
  for (const Case& c : cases) {
    Shown s(c.bytes);
    EXPECT_EQ(s.loaded, c.loads) << c.what;
    EXPECT_NE(s.view.PlainText().indexOf(QString::fromUtf8(c.shows)), -1)
        << c.what << ": " << s.view.PlainText().toStdString();
    EXPECT_FALSE(s.painted.isNull()) << c.what;
    EXPECT_GT(s.laidOut.height(), 0) << c.what;
    for (const std::string& report : c.reports) EXPECT_EQ(Count(s.said, report), 1) << c.what << ": " << s.said;
    EXPECT_EQ(Count(s.said, "textview: "), int(c.reports.size())) << c.what << ": " << s.said;
  }
}

TEST(ViewFaults, StylesOutsideTheSheetDrawWithTheDefault) {
  // Not with the sheet's stand-in for a bad index (white on red, a red
  // border): with text style 0 and paragraph style 0.
  Shown s(Fixture("styles-replaced-after-items"));
  const TFontInfo& normal = s.style.TextStyles[0];
  QTextCharFormat heading = s.FormatOf("heading text");
  EXPECT_EQ(heading.fontWeight(), (normal.Style & fsBold) ? QFont::Bold : QFont::Normal);
  EXPECT_EQ(heading.foreground().color(), platform::WinColor(normal.Color));
  EXPECT_EQ(heading.background().style(), Qt::NoBrush);
  EXPECT_EQ(s.view.document()->find("heading text").currentTable(), nullptr);
  Shown d(Fixture("para-default-style-outside"));
  EXPECT_EQ(d.FormatOf("paragraph's default").foreground().color(), platform::WinColor(normal.Color));
}

TEST(ViewFaults, ItemsBuiltWithLinksOutsideTheSheetDraw) {
  // What the reader would have mapped, as a program may build it: a tab and
  // a label whose text styles the sheet does not hold.
  TRVStyle style;
  textview::TRichText view(&style);
  TCustomRVData& d = view.RVData();
  d.AppendText8("before", 0, RVTag::Integer(0), 0);
  auto tab = CreateItemByStyleNo(-12, &d);
  tab->SetTextStyleLink(0x7FFFFFFF - 1);
  tab->ParaNo = -1;
  d.AppendItem({}, std::move(tab));
  auto label = CreateItemByStyleNo(-200, &d);
  static_cast<TRVLabelItemInfo*>(label.get())->Text = "label";
  label->SetTextStyleLink(1000);
  label->ParaNo = -1;
  d.AppendItem({}, std::move(label));
  testing::internal::CaptureStderr();
  view.Format();
  view.FinishFormatting();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(view.PlainText(), "before\tlabel");
  EXPECT_EQ(Count(said, "textview: text style"), 1) << said;
}

}  // namespace
