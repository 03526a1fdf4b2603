// The ticker: a strip along the bottom of a view that shows short texts on a
// top line and, optionally, a bottom line. A line either scrolls its texts
// from right to left, one after another with a separator between them, or
// shows one text at a time fading in and out. A click reports which text was
// under the cursor.
//
// Road of a step: a 10 ms single-shot timer on the GUI thread (re-armed when a
// step ends, so slow steps stretch rather than pile up) advances TickCount and
// calls Tick, which paints the background into an off-screen image, lays out
// each line with StepTickerLine (plain code, below), draws the pieces and
// shows the image. Layout, advance, gradient and hit test need no window.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "platform/qtext.h"

#include <cstdint>
#include <functional>
#include <vector>

class QTimer;

namespace ui {

// Colours come as Windows integers 0x00BBGGRR; 0x80000000 + n names system
// colour n, taken from the application's palette.
inline constexpr int32_t kNoColor = 0x1FFFFFFF;  // "no colour": plain fill
using platform::WinColor;

enum class TDrawingStyle { dsScrollHorizontal = 0, dsBlending = 1 };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Which text a click hit: Line 0 top, 1 bottom, 2 none; Index in that line's
// list, -1 none.
struct TTickerItem {
  uint8_t Line = 2;
  int32_t Index = -1;
  bool operator==(const TTickerItem&) const = default;
};

// A text drawn in the last step; right and bottom are exclusive.
struct TickerItemRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint8_t Line = 2;
  int32_t Index = -1;
  bool operator==(const TickerItemRect&) const = default;
};

// A font with its colour, as a line's texts are drawn.
struct TextFont {
  QFont font;
  QColor color;
};

enum class TickerFont { Normal = 0, Highlighter = 1, Separator = 2 };

// Text measures for a line (0 top, 1 bottom) in one of its fonts.
class TickerMetrics {
 public:
  virtual ~TickerMetrics() = default;
  virtual int TextWidth(int line, TickerFont font, const QString& text) const = 0;
  // The height of a row of text ("Aq3°_") in that font.
  virtual int RowHeight(int line, TickerFont font) const = 0;
};

// The settings and moving state of one line.
struct TickerLine {
  int Speed = 3;                 // scrolling moves 1 pixel every Speed steps
  int32_t ColorFrom = 0;         // background, Windows colour
  int32_t ColorTo = kNoColor;    // gradient end, or kNoColor for a plain fill
  QString HighlighterToken = QStringLiteral("#");
  QString Separator = QStringLiteral("+++");
  QStringList Text;
  int SeparatorSpace = 4;
  TAlignment FadeAlignment = TAlignment::taCenter;
  int FadeInterval = 5;          // signed: negative while a text fades out
  int FadeTime = 1000;
  int FadeEdgeSpace = 10;
  int32_t Position = 0;          // scrolling: x of the first text; fading: level
  int32_t Index = 0;             // the text drawn first (or alone)
};

// One thing to draw in a step.
struct TickerPiece {
  int x = 0, y = 0;  // top-left of the text cell
  TickerFont font = TickerFont::Normal;
  QString text;
  int opacity = 255;  // fading: 0..255, and the text is clipped to its cell
  int width = 0, height = 0;
  bool operator==(const TickerPiece&) const = default;
};

struct TickerFrame {
  std::vector<TickerPiece> pieces;
  std::vector<TickerItemRect> rects;
};

// The text a line shows for its entry `text`: without the highlighter token
// (and in the highlighter font) when it begins with it.
QString ShownTickerText(const TickerLine& line, const QString& text, TickerFont* font);

// Lays out line `lineNo` for this step into `out` and advances it. `width`
// and `height` are the strip's; `showBottom` puts two lines in it.
void StepTickerLine(TickerLine& line, int lineNo, TDrawingStyle style, int width, int height,
                    bool showBottom, int32_t tickCount, const TickerMetrics& metrics,
                    TickerFrame& out);

// The first rectangle holding `point` (left/top inclusive), or (2, -1).
TTickerItem TickerHitTest(const std::vector<TickerItemRect>& rects, QPoint point);

// The tick counter after one step: 0 after 10000.
int32_t NextTickCount(int32_t tickCount);

// Colour of every line of a gradient through `stops` (two or more) over
// `extent` lines, in order; fewer than two stops repeat the one given.
std::vector<QRgb> GradientLines(const std::vector<QRgb>& stops, int extent);

class TTicker : public QWidget {
  Q_OBJECT
 public:
  explicit TTicker(QWidget* owner = nullptr);
  ~TTicker() override;

  void Start();
  void Stop();
  bool Active() const { return active_; }
  // One drawing step now (what the timer does every 10 ms while active).
  void Tick();
  void Redraw() { update(); }

  int32_t TickCount() const { return tickCount_; }
  void SetTickCount(int32_t count) { tickCount_ = count; }
  const std::vector<TickerItemRect>& ItemRects() const { return itemRects_; }
  const QImage& Bitmap() const { return bitmap_; }
  // Line 0 (top) or 1 (bottom), with its position and index.
  const TickerLine& Line(int line) const { return lines_[line & 1]; }

#define VANTLE_TICKER_LINE_PROPERTY(Type, Name)                       \
  Type Top##Name() const { return Get##Name(0); }                     \
  void SetTop##Name(Type value) { Set##Name(0, value); }              \
  Type Bottom##Name() const { return Get##Name(1); }                  \
  void SetBottom##Name(Type value) { Set##Name(1, value); }
  VANTLE_TICKER_LINE_PROPERTY(int, Speed)
  VANTLE_TICKER_LINE_PROPERTY(int32_t, ColorFrom)
  VANTLE_TICKER_LINE_PROPERTY(int32_t, ColorTo)
  VANTLE_TICKER_LINE_PROPERTY(TextFont, Font)
  VANTLE_TICKER_LINE_PROPERTY(TextFont, HighlighterFont)
  VANTLE_TICKER_LINE_PROPERTY(QString, HighlighterToken)
  VANTLE_TICKER_LINE_PROPERTY(QString, Separator)
  VANTLE_TICKER_LINE_PROPERTY(QStringList, Text)
  VANTLE_TICKER_LINE_PROPERTY(TextFont, SeparatorFont)
  VANTLE_TICKER_LINE_PROPERTY(int, SeparatorSpace)
  VANTLE_TICKER_LINE_PROPERTY(TAlignment, FadeAlignment)
  VANTLE_TICKER_LINE_PROPERTY(int, FadeInterval)
  VANTLE_TICKER_LINE_PROPERTY(int, FadeTime)
  VANTLE_TICKER_LINE_PROPERTY(int, FadeEdgeSpace)
#undef VANTLE_TICKER_LINE_PROPERTY

  bool ShowTickerBottom() const { return showBottom_; }
  void SetShowTickerBottom(bool show);
  TDrawingStyle DrawingStyle() const { return style_; }
  void SetDrawingStyle(TDrawingStyle style);

  using TextClick = std::function<void(QObject* sender, TTickerItem item)>;
  TextClick OnTickerTextClick;
  TextClick OnTickerTextDblClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  int GetSpeed(int l) const { return lines_[l].Speed; }
  void SetSpeed(int l, int v) { lines_[l].Speed = v <= 0 ? 1 : v; }
  int32_t GetColorFrom(int l) const { return lines_[l].ColorFrom; }
  void SetColorFrom(int l, int32_t v) { lines_[l].ColorFrom = v; update(); }
  int32_t GetColorTo(int l) const { return lines_[l].ColorTo; }
  void SetColorTo(int l, int32_t v) { lines_[l].ColorTo = v; update(); }
  TextFont GetFont(int l) const { return fonts_[l][0]; }
  void SetFont(int l, TextFont v) { fonts_[l][0] = v; update(); }
  TextFont GetHighlighterFont(int l) const { return fonts_[l][1]; }
  void SetHighlighterFont(int l, TextFont v) { fonts_[l][1] = v; update(); }
  TextFont GetSeparatorFont(int l) const { return fonts_[l][2]; }
  void SetSeparatorFont(int l, TextFont v) { fonts_[l][2] = v; update(); }
  QString GetHighlighterToken(int l) const { return lines_[l].HighlighterToken; }
  void SetHighlighterToken(int l, QString v) { lines_[l].HighlighterToken = v; }
  QString GetSeparator(int l) const { return lines_[l].Separator; }
  void SetSeparator(int l, QString v) { lines_[l].Separator = v; update(); }
  QStringList GetText(int l) const { return lines_[l].Text; }
  void SetText(int l, QStringList v) { lines_[l].Text = v; lines_[l].Index = 0; }
  int GetSeparatorSpace(int l) const { return lines_[l].SeparatorSpace; }
  void SetSeparatorSpace(int l, int v) { lines_[l].SeparatorSpace = v < 0 ? 0 : v; update(); }
  TAlignment GetFadeAlignment(int l) const { return lines_[l].FadeAlignment; }
  void SetFadeAlignment(int l, TAlignment v) { lines_[l].FadeAlignment = v; }
  int GetFadeInterval(int l) const { return lines_[l].FadeInterval; }
  void SetFadeInterval(int l, int v) { lines_[l].FadeInterval = v; }
  int GetFadeTime(int l) const { return lines_[l].FadeTime; }
  void SetFadeTime(int l, int v) { lines_[l].FadeTime = v; }
  int GetFadeEdgeSpace(int l) const { return lines_[l].FadeEdgeSpace; }
  void SetFadeEdgeSpace(int l, int v) { lines_[l].FadeEdgeSpace = v; }

  void TimerStep();
  void PaintBackground(QImage& image) const;
  void KeepBitmapAtSize();

  TickerLine lines_[2];
  TextFont fonts_[2][3];  // per line: normal, highlighter, separator
  bool showBottom_ = false;
  TDrawingStyle style_ = TDrawingStyle::dsScrollHorizontal;
  bool active_ = false;
  int32_t tickCount_ = 0;
  QImage bitmap_;
  std::vector<TickerItemRect> itemRects_;
  QTimer* timer_;  // child of this widget
};

}  // namespace ui
