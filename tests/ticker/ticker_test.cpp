// The ticker: layout and advance of a line with fixed text measures, the
// gradient, the hit test, and the widget stepping, stopping and clicking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <functional>
#include <optional>

#include "ui/Ticker.h"
#include "support/qt/eventwait.h"

using namespace ui;

namespace {

// Every character 6 pixels wide in the normal font, 8 in the highlighter
// font, 5 in the separator font; rows 12, 14 and 10 high.
class FixedMetrics : public TickerMetrics {
 public:
  int perChar[3] = {6, 8, 5};
  int rows[3] = {12, 14, 10};
  int TextWidth(int, TickerFont font, const QString& text) const override {
    return perChar[static_cast<int>(font)] * static_cast<int>(text.size());
  }
  int RowHeight(int, TickerFont font) const override { return rows[static_cast<int>(font)]; }
};

TickerLine Line(QStringList texts) {
  TickerLine line;
  line.Text = std::move(texts);
  return line;
}

TickerFrame Step(TickerLine& line, int32_t tick = 1, int width = 200, int height = 17,
                 bool showBottom = false, TDrawingStyle style = TDrawingStyle::dsScrollHorizontal,
                 int lineNo = 0) {
  TickerFrame frame;
  StepTickerLine(line, lineNo, style, width, height, showBottom, tick, FixedMetrics(), frame);
  return frame;
}

void EnsureApp() {
  static int argc = 1;
  static char name[] = "ticker_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}


}  // namespace

TEST(TickerLayout, ASingleTextRepeatsAcrossTheStripWithItsSeparator) {
  TickerLine line = Line({"Hello"});  // 30 wide; cell 30 + 4 + 15 + 4 = 53
  const TickerFrame frame = Step(line);
  // Strip 17 high: the middle row is 8, the text at 8 - 12/2, the separator at 8 - 10/2.
  const std::vector<TickerItemRect> want = {
      {0, 2, 30, 14, 0, 0}, {53, 2, 83, 14, 0, 0}, {106, 2, 136, 14, 0, 0}, {159, 2, 189, 14, 0, 0}};
  EXPECT_EQ(frame.rects, want);
  ASSERT_EQ(frame.pieces.size(), 8u);
  EXPECT_EQ(frame.pieces[1], (TickerPiece{34, 3, TickerFont::Separator, "+++", 255, 15, 0}));
  EXPECT_EQ(frame.pieces[6].x, 159);
}

TEST(TickerLayout, ScrollsOnePixelEverySpeedStepsAndHandsOverWithoutAJump) {
  TickerLine line = Line({"Hello", "Hi"});  // cells 53 and 35
  const int want[] = {0, 0, -1, -1, -1, -2, -2, -2, -3};
  for (int tick = 1; tick <= 9; ++tick) {
    Step(line, tick);
    EXPECT_EQ(line.Position, want[tick - 1]) << "tick " << tick;
  }
  // When the first cell has just left the strip, the second text is at 0 ...
  line.Position = -53;
  const TickerFrame leaving = Step(line, 1);
  EXPECT_EQ(leaving.rects[1], (TickerItemRect{0, 2, 12, 14, 0, 1}));
  // ... and after the hand-over it is still there, now drawn first.
  EXPECT_EQ(line.Position, 0);
  EXPECT_EQ(line.Index, 1);
  const TickerFrame after = Step(line, 1);
  EXPECT_EQ(after.rects[0], (TickerItemRect{0, 2, 12, 14, 0, 1}));
  EXPECT_EQ(after.rects[1], (TickerItemRect{35, 2, 65, 14, 0, 0}));

  // The tick counter wraps from 10000 to 0, a multiple of every speed.
  EXPECT_EQ(NextTickCount(9999), 10000);
  EXPECT_EQ(NextTickCount(10000), 0);
  line.Speed = 7;
  line.Position = -5;
  Step(line, 0);
  EXPECT_EQ(line.Position, -6);
}

TEST(TickerLayout, HighlighterTokenOnlyAtTheStart) {
  TickerLine line = Line({"#Sale", "a#b"});
  const TickerFrame frame = Step(line);
  EXPECT_EQ(frame.pieces[0], (TickerPiece{0, 1, TickerFont::Highlighter, "Sale", 255, 32, 14}));
  // 32 + 4 + 15 + 4 = 55 further on, the other text whole in the normal font.
  EXPECT_EQ(frame.pieces[2], (TickerPiece{55, 2, TickerFont::Normal, "a#b", 255, 18, 12}));
  line.HighlighterToken.clear();
  TickerFont font;
  EXPECT_EQ(ShownTickerText(line, "#Sale", &font), "#Sale");
  EXPECT_EQ(font, TickerFont::Normal);
}

TEST(TickerLayout, VerticalPlaces) {
  struct Case { int height; bool bottom; int lineNo; int textY; } cases[] = {
      {17, false, 0, 2},   // middle 8
      {40, false, 0, 14},  // middle 20
      {40, true, 0, 4},    // quarter 10
      {40, true, 1, 24},   // three quarters 30
      {41, true, 1, 24},   // (41 div 4) * 3 = 30
      {42, true, 1, 24},
  };
  for (const auto& c : cases) {
    TickerLine line = Line({"x"});
    const TickerFrame frame = Step(line, 1, 200, c.height, c.bottom,
                                   TDrawingStyle::dsScrollHorizontal, c.lineNo);
    EXPECT_EQ(frame.rects[0].Top, c.textY) << c.height << " " << c.lineNo;
    EXPECT_EQ(frame.rects[0].Line, c.lineNo);
  }
}

TEST(TickerLayout, HitTestFindsTextsNotSeparators) {
  TickerLine line = Line({"Hello", "Hi"});
  const TickerFrame frame = Step(line);
  struct Case { QPoint at; TTickerItem want; } cases[] = {
      {{1, 5}, {0, 0}},   {{0, 2}, {0, 0}},     // left and top inclusive
      {{30, 5}, {2, -1}}, {{5, 14}, {2, -1}},   // right and bottom exclusive
      {{36, 5}, {2, -1}},                       // on the separator
      {{60, 5}, {0, 1}},  {{100, 5}, {0, 0}},   // the second text, then the first again
      {{300, 5}, {2, -1}},
  };
  for (const auto& c : cases) EXPECT_EQ(TickerHitTest(frame.rects, c.at), c.want) << c.at.x();
}

TEST(TickerLayout, FadingPlacesAndCyclesTheTexts) {
  struct Case { TAlignment align; int x; } places[] = {
      {TAlignment::taLeftJustify, 10}, {TAlignment::taRightJustify, 200 - 18 - 10},
      {TAlignment::taCenter, 100 - 9}};
  for (const auto& c : places) {
    TickerLine line = Line({"One", "Three"});
    line.FadeAlignment = c.align;
    const TickerFrame frame = Step(line, 1, 200, 17, false, TDrawingStyle::dsBlending);
    ASSERT_EQ(frame.rects.size(), 1u);
    EXPECT_EQ(frame.rects[0], (TickerItemRect{c.x, 2, c.x + 18, 14, 0, 0}));
  }

  TickerLine line = Line({"One", "Three"});
  std::vector<int> opacity;
  int firstNegative = 0, indexChange = 0;
  for (int step = 1; step <= 500 && !indexChange; ++step) {
    const TickerFrame frame = Step(line, step, 200, 17, false, TDrawingStyle::dsBlending);
    opacity.push_back(frame.pieces[0].opacity);
    if (line.FadeInterval < 0 && !firstNegative) firstNegative = step;
    if (line.Index == 1) indexChange = step;
  }
  EXPECT_EQ(opacity[0], 0);
  EXPECT_EQ(opacity[51], 255);   // faded in after about 50 steps
  EXPECT_EQ(firstNegative, 201);  // the level reached the fade time, 1000
  EXPECT_EQ(line.FadeInterval, 5);
  EXPECT_EQ(indexChange, 401);
  EXPECT_EQ(opacity[349], 255);  // still opaque on the way down ...
  EXPECT_EQ(opacity[390], 50);   // ... then fading out: 1000 - 5 * 190
}

TEST(TickerLayout, DegenerateLinesStayFinite) {
  TickerLine empty;
  EXPECT_TRUE(Step(empty).pieces.empty());

  // Nothing has width: every text once, and the line moves on each step.
  TickerLine line = Line({"a", "b", "c"});
  line.Separator.clear();
  line.SeparatorSpace = 0;
  FixedMetrics none;
  none.perChar[0] = none.perChar[1] = none.perChar[2] = 0;
  TickerFrame frame;
  StepTickerLine(line, 0, TDrawingStyle::dsScrollHorizontal, 200, 17, false, 1, none, frame);
  EXPECT_EQ(frame.rects.size(), 3u);
  EXPECT_EQ(line.Index, 1);

  // A position out of range after a list change starts over.
  TickerLine shrunk = Line({"x"});
  shrunk.Index = 5;
  EXPECT_EQ(Step(shrunk).rects[0].Index, 0);
}

TEST(TickerColours, WindowsColoursAndGradients) {
  EXPECT_EQ(WinColor(12937777), QColor(0x31, 0x6A, 0xC5));
  EXPECT_EQ(WinColor(3644415), QColor(0xFF, 0x9B, 0x37));
  EXPECT_EQ(WinColor(0x00FFFF), QColor(255, 255, 0));

  const std::vector<QRgb> up = GradientLines({qRgb(0, 0, 0), qRgb(170, 85, 255)}, 17);
  ASSERT_EQ(up.size(), 17u);
  EXPECT_EQ(up[0], qRgb(0, 0, 0));
  EXPECT_EQ(up[8], qRgb(85, 42, 127));  // halves truncated
  EXPECT_EQ(up[16], qRgb(170, 85, 255));
  const std::vector<QRgb> down = GradientLines({qRgb(255, 255, 255), qRgb(0, 0, 0)}, 4);
  EXPECT_EQ(down[1], qRgb(170, 170, 170));
  EXPECT_EQ(GradientLines({qRgb(9, 9, 9), qRgb(0, 0, 0)}, 1), std::vector<QRgb>{qRgb(9, 9, 9)});
  EXPECT_TRUE(GradientLines({qRgb(9, 9, 9), qRgb(0, 0, 0)}, 0).empty());
  // Three stops over 11 lines: segments of round(5.5) = 6 (to even).
  const std::vector<QRgb> three =
      GradientLines({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}, 11);
  EXPECT_EQ(three[0], qRgb(255, 0, 0));
  EXPECT_EQ(three[6], qRgb(0, 255, 0));
  EXPECT_EQ(three[10], qRgb(0, 0, 255));
}

class TickerWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    ticker = std::make_unique<TTicker>();
    ticker->resize(300, 17);
    ticker->SetTopText({"Hello", "#World"});
    ticker->show();
  }
  std::unique_ptr<TTicker> ticker;
};

TEST_F(TickerWidget, SettersKeepTheirRules) {
  EXPECT_EQ(ticker->TopSpeed(), 3);
  EXPECT_EQ(ticker->BottomSpeed(), 4);
  EXPECT_EQ(ticker->TopColorTo(), kNoColor);
  EXPECT_EQ(ticker->TopSeparator(), "+++");
  EXPECT_EQ(ticker->BottomFont().color, QColor(0x80, 0x80, 0x80));
  ticker->SetTopSpeed(0);
  EXPECT_EQ(ticker->TopSpeed(), 1);
  ticker->SetBottomSpeed(-4);
  EXPECT_EQ(ticker->BottomSpeed(), 1);
  ticker->SetTopSeparatorSpace(-5);
  EXPECT_EQ(ticker->TopSeparatorSpace(), 0);

  ticker->Start();
  for (int i = 0; i < 4; ++i) ticker->Tick();
  ticker->Stop();
  // New texts start over at the first one but keep the position ...
  const int32_t position = ticker->Line(0).Position;
  ticker->SetTopText({"Other", "Texts"});
  EXPECT_EQ(ticker->Line(0).Index, 0);
  EXPECT_EQ(ticker->Line(0).Position, position);
  // ... a drawing style, even the same one, resets both.
  ticker->SetDrawingStyle(TDrawingStyle::dsScrollHorizontal);
  EXPECT_EQ(ticker->Line(0).Position, 0);
}

TEST_F(TickerWidget, StopHoldsTheStripAndStartGoesOn) {
  EXPECT_FALSE(ticker->Active());
  ticker->Tick();  // stopped: nothing happens
  EXPECT_TRUE(ticker->ItemRects().empty());
  ticker->Start();
  ASSERT_TRUE(testsupport::WaitFor([&] { return ticker->TickCount() > 5; }));
  ticker->Stop();
  const int32_t position = ticker->Line(0).Position;
  const int32_t ticks = ticker->TickCount();
  const QImage shown = ticker->Bitmap();
  EXPECT_LT(position, 0);
  testsupport::RunEventsFor(100);
  EXPECT_EQ(ticker->Line(0).Position, position);
  EXPECT_EQ(ticker->TickCount(), ticks);
  EXPECT_EQ(ticker->Bitmap(), shown);
  ticker->Start();
  EXPECT_TRUE(testsupport::WaitFor([&] { return ticker->Line(0).Position < position; }));
  ticker->Stop();
}

TEST_F(TickerWidget, DrawsBackgroundAndTexts) {
  ticker->SetTopColorTo(0x00FFFF);  // a gradient down to yellow
  ticker->Start();
  ticker->Tick();
  ticker->Stop();
  const QImage& image = ticker->Bitmap();
  ASSERT_EQ(image.size(), QSize(300, 17));
  EXPECT_EQ(QColor(image.pixel(299, 0)), WinColor(12937777));
  EXPECT_EQ(QColor(image.pixel(299, 16)), QColor(255, 255, 0));
  // Some pixel of the first text is not background.
  const TickerItemRect r = ticker->ItemRects().front();
  bool inked = false;
  for (int y = r.Top; y < r.Bottom && !inked; ++y)
    for (int x = r.Left; x < r.Right && !inked; ++x)
      inked = image.pixel(x, std::clamp(y, 0, 16)) != image.pixel(299, std::clamp(y, 0, 16));
  EXPECT_TRUE(inked);
}

TEST_F(TickerWidget, ClicksReportTheTextUnderTheCursor) {
  std::optional<TTickerItem> clicked, doubled;
  ticker->OnTickerTextClick = [&](QObject* sender, TTickerItem item) {
    EXPECT_EQ(sender, ticker.get());
    clicked = item;
  };
  ticker->OnTickerTextDblClick = [&](QObject*, TTickerItem item) { doubled = item; };
  ticker->Start();
  ticker->Tick();
  ticker->Stop();
  const auto& rects = ticker->ItemRects();
  ASSERT_GE(rects.size(), 2u);
  auto send = [&](QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), QPointF(ticker->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(ticker.get(), &event);
  };
  send(QEvent::MouseButtonRelease, QPoint(rects[1].Left + 1, rects[1].Top + 1));
  ASSERT_TRUE(clicked);
  EXPECT_EQ(*clicked, (TTickerItem{0, 1}));
  // Between the first text and its separator: nothing.
  send(QEvent::MouseButtonRelease, QPoint(rects[0].Right + 1, rects[0].Top + 1));
  EXPECT_EQ(*clicked, (TTickerItem{2, -1}));
  send(QEvent::MouseButtonDblClick, QPoint(rects[0].Left + 1, rects[0].Top + 1));
  ASSERT_TRUE(doubled);
  EXPECT_EQ(*doubled, (TTickerItem{0, 0}));
}
