// The ticker: line layout and advance, the background gradient, the hit test,
// and the widget that steps them from a timer.
#include "ui/Ticker.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr int kStepMs = 10;
constexpr int32_t kTickWrap = 10000;

// Measures with the widget's fonts.
class FontMetricsOf final : public TickerMetrics {
 public:
  // Keeps a reference to the caller's font table, not a copy, so it must not outlive that table;
  // Tick builds one on the stack for each step.
  explicit FontMetricsOf(const TextFont (&fonts)[2][3]) : fonts_(fonts) {}
  int TextWidth(int line, TickerFont font, const QString& text) const override {
    return QFontMetrics(Font(line, font)).horizontalAdvance(text);
  }
  // The height comes from a fixed sample, not from the text shown, so rows do not shift up or down
  // as texts with and without tall letters follow each other.
  int RowHeight(int line, TickerFont font) const override {
    return QFontMetrics(Font(line, font)).size(Qt::TextSingleLine, QStringLiteral(u"Aq3\u00B0_")).height();
  }

 private:
  const QFont& Font(int line, TickerFont font) const { return fonts_[line & 1][static_cast<int>(font)].font; }
  const TextFont (&fonts_)[2][3];
};

}  // namespace

QString ShownTickerText(const TickerLine& line, const QString& text, TickerFont* font) {
  // The test for an empty token matters: startsWith is true for an empty string, so without it
  // every text would take the highlighter font. With the token "#", "#News" is shown as "News".
  if (!line.HighlighterToken.isEmpty() && text.startsWith(line.HighlighterToken)) {
    *font = TickerFont::Highlighter;
    return text.mid(line.HighlighterToken.size());
  }
  *font = TickerFont::Normal;
  return text;
}

// Lays out the line from its present Position and Index first and advances them afterwards, so
// `out` shows the state before this step's move. The rectangles describe exactly what was laid
// out, not the next position.
void StepTickerLine(TickerLine& line, int lineNo, TDrawingStyle style, int width, int height,
                    bool showBottom, int32_t tickCount, const TickerMetrics& metrics,
                    TickerFrame& out) {
  const int count = static_cast<int>(line.Text.size());
  if (count == 0) return;
  // The index can be stale when the list has become shorter. The empty list has already returned,
  // so the modulo by count further down is never by zero.
  if (line.Index < 0 || line.Index >= count) line.Index = 0;
  const uint8_t lineTag = static_cast<uint8_t>(lineNo);
  // In a strip 40 high, a lone top line centres on 20; with the bottom line shown the centres are
  // 10 and 30.
  const int middle = lineNo == 0 ? (showBottom ? height / 4 : height / 2) : (height / 4) * 3;

  if (style == TDrawingStyle::dsBlending) {
    TickerFont font;
    const QString shown = ShownTickerText(line, line.Text[line.Index], &font);
    const int tw = metrics.TextWidth(lineNo, font, shown);
    const int th = metrics.RowHeight(lineNo, font);
    // For a width of 200, a text 60 wide and an edge space of 10, x is 70 centred, 10 left and 130
    // right.
    int x = width / 2 - tw / 2;
    if (line.FadeAlignment == TAlignment::taLeftJustify) x = line.FadeEdgeSpace;
    if (line.FadeAlignment == TAlignment::taRightJustify) x = width - tw - line.FadeEdgeSpace;
    const int y = middle - th / 2;
    // Position may run far beyond 255, and the clamp turns the excess into time at full opacity.
    // With an interval of 5 and a FadeTime of 1000, the text is opaque from level 255 up to 1000
    // and back down to 255.
    out.pieces.push_back({x, y, font, shown, std::clamp<int32_t>(line.Position, 0, 255), tw, th});
    out.rects.push_back({x, y, x + tw, y + th, lineTag, line.Index});

    if (line.Position > 0 && line.Position >= line.FadeTime && line.FadeInterval > 0)
      line.FadeInterval = -line.FadeInterval;
    // The text changes only at the bottom of the fade, where it is drawn with opacity 0, so the
    // switch is not visible. The sign is turned before the addition below, so the next text starts
    // one interval above zero.
    if (line.Position <= 0 && line.FadeInterval < 0) {
      line.FadeInterval = -line.FadeInterval;
      line.Index = (line.Index + 1) % count;
    }
    line.Position += line.FadeInterval;
    return;
  }

  const int space = line.SeparatorSpace;
  const int sepWidth = metrics.TextWidth(lineNo, TickerFont::Separator, line.Separator);
  const int sepY = middle - metrics.RowHeight(lineNo, TickerFont::Separator) / 2;
  // The distance from one text to the next: a text 50 wide, spaces of 4 and a separator 20 wide
  // give 78. The wrap test at the end uses the same sum, which keeps the scrolling free of jumps.
  auto cell = [&](int k, TickerFont* font, QString* shown, int* tw) {
    *shown = ShownTickerText(line, line.Text[k], font);
    *tw = metrics.TextWidth(lineNo, *font, *shown);
    return *tw + space + sepWidth + space;
  };

  // 64 bits keep the running sum from overflowing; inside the loops x is below width, so it fits
  // an int again.
  int64_t x = line.Position;
  // The list repeats until the right edge is reached, so a short list appears several times, each
  // copy with its own rectangle.
  while (x < width) {
    const int64_t passStart = x;
    for (int n = 0; n < count && x < width; ++n) {
      const int k = (n + line.Index) % count;
      TickerFont font;
      QString shown;
      int tw;
      const int advance = cell(k, &font, &shown, &tw);
      const int th = metrics.RowHeight(lineNo, font);
      const int ix = static_cast<int>(x), y = middle - th / 2;
      out.pieces.push_back({ix, y, font, shown, 255, tw, th});
      out.rects.push_back({ix, y, ix + tw, y + th, lineTag, k});
      // The separator gets a piece but no rectangle, so a click on it hits no text.
      out.pieces.push_back({ix + tw + space, sepY, TickerFont::Separator, line.Separator, 255,
                            sepWidth, 0});
      x += advance;
    }
    // Texts, separator and spaces of no width cannot fill the strip: one
    // pass draws each text once.
    if (x == passStart) break;
  }

  TickerFont font;
  QString shown;
  int tw;
  const int first = cell(line.Index, &font, &shown, &tw);
  // With a first cell of 78, the next text was just laid out at 0 when Position is -78. Making it
  // the first text at Position 0 therefore leaves the picture where it was.
  if (-first >= line.Position) {
    line.Position = 0;
    line.Index = (line.Index + 1) % count;
  } else if (tickCount % std::max(1, line.Speed) == 0) {
    line.Position -= 1;
  }
}

TTickerItem TickerHitTest(const std::vector<TickerItemRect>& rects, QPoint point) {
  for (const TickerItemRect& r : rects)
    if (point.x() >= r.Left && point.x() < r.Right && point.y() >= r.Top && point.y() < r.Bottom)
      return {r.Line, r.Index};
  return {};
}

// 10000 is still returned and 0 follows it, so the counter takes 10001 values.
int32_t NextTickCount(int32_t tickCount) {
  const int32_t next = tickCount + 1;
  return next > kTickWrap ? 0 : next;
}

std::vector<QRgb> GradientLines(const std::vector<QRgb>& stops, int extent) {
  std::vector<QRgb> lines(static_cast<size_t>(std::max(extent, 0)),
                          stops.empty() ? qRgb(0, 0, 0) : stops.front());
  if (stops.size() < 2 || extent <= 0) return lines;
  const int n = static_cast<int>(stops.size()) - 1;
  // Rounding can leave the segments short of the extent or push them past it; the last segment's
  // length and the range check below absorb both.
  const int segment = static_cast<int>(std::nearbyint(static_cast<double>(extent) / n));
  for (int i = 0; i < n; ++i) {
    const int c = i == n - 1 ? extent - i * segment - 1 : segment;
    const QRgb from = stops[i], to = stops[i + 1];
    // The end line of a segment is also the start of the next and is written twice, with the same
    // stop colour.
    for (int r = 0; r <= c; ++r) {
      const int offset = i * segment + r;
      if (offset < 0 || offset >= extent) continue;
      // A one-line segment has no length to spread over: it takes its start.
      auto mix = [&](int a, int b) { return c == 0 ? a : a + (b - a) * r / c; };
      lines[offset] = qRgb(mix(qRed(from), qRed(to)), mix(qGreen(from), qGreen(to)),
                           mix(qBlue(from), qBlue(to)));
    }
  }
  return lines;
}

// ---------------------------------------------------------------------------

TTicker::TTicker(QWidget* owner) : QWidget(owner), timer_(new QTimer(this)) {
  lines_[0].Speed = 3;
  lines_[1].Speed = 4;
  lines_[0].ColorFrom = 12937777;  // 0xC56A31
  lines_[1].ColorFrom = 3644415;   // 0x379BFF
  const QColor grey = WinColor(0x808080);
  const QFont plain = QGuiApplication::font();
  fonts_[0][0] = {plain, Qt::white};
  fonts_[1][0] = {plain, grey};
  fonts_[0][1] = fonts_[1][1] = {plain, WinColor(0)};
  fonts_[0][2] = {plain, Qt::white};
  fonts_[1][2] = {plain, grey};
  setCursor(Qt::PointingHandCursor);
  // paintEvent covers the whole widget with the bitmap, so Qt need not erase it first, which would
  // flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(kStepMs);
  connect(timer_, &QTimer::timeout, this, &TTicker::TimerStep);
}

TTicker::~TTicker() = default;  // the timer goes with the widget: no step after

void TTicker::Start() {
  // A resumed drawing step comes at once, so a ticker started and stopped
  // again a moment later (a new screen's pause) shows its text standing.
  bool wasActive = active_;
  // Must be set before Tick, which does nothing while inactive. A second Start on a running ticker
  // draws no extra step.
  active_ = true;
  if (!wasActive) Tick();
  if (!timer_->isActive()) timer_->start();
}

// The bitmap and the item rectangles stay, so the standing texts can still be clicked.
void TTicker::Stop() {
  active_ = false;
  timer_->stop();
}

void TTicker::SetShowTickerBottom(bool show) {
  showBottom_ = show;
  update();
}

void TTicker::SetDrawingStyle(TDrawingStyle style) {
  style_ = style;
  for (TickerLine& line : lines_) {
    // Position is a pixel offset in one style and a fade level in the other, so it cannot be
    // carried over.
    line.Position = 0;
    line.Index = 0;
  }
}

void TTicker::TimerStep() {
  if (!active_) return;
  tickCount_ = NextTickCount(tickCount_);
  Tick();
  // The next step follows 10 ms after this one ended.
  if (active_) timer_->start();
}

void TTicker::PaintBackground(QImage& image) const {
  const int w = image.width(), h = image.height();
  QPainter painter(&image);
  auto band = [&](const TickerLine& line, int top, int bottom) {
    if (bottom <= top) return;
    if (line.ColorTo == kNoColor) {
      painter.fillRect(QRect(0, top, w, bottom - top), WinColor(line.ColorFrom));
      return;
    }
    const std::vector<QRgb> rows =
        GradientLines({WinColor(line.ColorFrom).rgb(), WinColor(line.ColorTo).rgb()}, bottom - top);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
      painter.fillRect(QRect(0, top + r, w, 1), QColor(rows[r]));
  };
  if (showBottom_) {
    // For an odd height the lower band takes the extra row: 41 splits into 20 and 21.
    band(lines_[0], 0, h / 2);
    band(lines_[1], h / 2, h);
  } else {
    band(lines_[0], 0, h);
  }
}

void TTicker::Tick() {
  // Drawn into the bitmap even before the strip is on screen: a new view is
  // fed before it is shown.
  if (!active_ || width() <= 0 || height() <= 0) return;
  if (bitmap_.size() != size()) bitmap_ = QImage(size(), QImage::Format_RGB32);
  if (bitmap_.isNull()) return;
  // Repainting everything wipes the previous step's texts and fills a newly allocated image, whose
  // pixels start out undefined.
  PaintBackground(bitmap_);

  TickerFrame frame[2];
  const FontMetricsOf metrics(fonts_);
  if (!lines_[0].Text.isEmpty())
    StepTickerLine(lines_[0], 0, style_, width(), height(), showBottom_, tickCount_, metrics, frame[0]);
  if (showBottom_ && !lines_[1].Text.isEmpty())
    StepTickerLine(lines_[1], 1, style_, width(), height(), showBottom_, tickCount_, metrics, frame[1]);

  QPainter painter(&bitmap_);
  // Replaced together with the picture, so hit tests match what the bitmap shows.
  itemRects_.clear();
  for (int l = 0; l < 2; ++l) {
    for (const TickerPiece& piece : frame[l].pieces) {
      const TextFont& font = fonts_[l][static_cast<int>(piece.font)];
      painter.save();
      painter.setFont(font.font);
      painter.setPen(font.color);
      if (piece.opacity < 255 || style_ == TDrawingStyle::dsBlending) {
        // Constant source opacity over what is below: the text drawn at
        // that opacity onto its own cell gives the same pixels as drawing it
        // onto a copy of the cell and blending the copy back.
        painter.setClipRect(piece.x, piece.y, piece.width, piece.height);
        painter.setOpacity(piece.opacity / 255.0);
      }
      // drawText takes the baseline, while piece.y is the top of the cell; the ascent bridges the
      // two.
      painter.drawText(piece.x, piece.y + QFontMetrics(font.font).ascent(), piece.text);
      painter.restore();
    }
    itemRects_.insert(itemRects_.end(), frame[l].rects.begin(), frame[l].rects.end());
  }
  painter.end();
  update();
}

// Follows a resize without advancing any line: the background is painted at the new size and the
// old picture laid over its top left corner, so added area shows background only.
void TTicker::KeepBitmapAtSize() {
  if (bitmap_.size() == size()) return;
  QImage resized(size(), QImage::Format_RGB32);
  if (resized.isNull()) {
    bitmap_ = QImage();
    return;
  }
  PaintBackground(resized);
  if (!bitmap_.isNull()) {
    QPainter painter(&resized);
    painter.drawImage(0, 0, bitmap_);
  }
  bitmap_ = resized;
}

void TTicker::paintEvent(QPaintEvent*) {
  // While running, Tick keeps the image at the strip's size; a stopped
  // ticker keeps its last step and only follows a resize.
  if (!active_ || bitmap_.size() != size()) KeepBitmapAtSize();
  QPainter painter(this);
  painter.drawImage(0, 0, bitmap_);
}

void TTicker::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const TTickerItem item = TickerHitTest(itemRects_, event->position().toPoint());
  if (OnTickerTextClick) OnTickerTextClick(this, item);
}

// Qt delivers a release before and after the double click, so the click handler runs as well, once
// on each side of this one.
void TTicker::mouseDoubleClickEvent(QMouseEvent* event) {
  QWidget::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const TTickerItem item = TickerHitTest(itemRects_, event->position().toPoint());
  if (OnTickerTextDblClick) OnTickerTextDblClick(this, item);
}

}  // namespace ui
