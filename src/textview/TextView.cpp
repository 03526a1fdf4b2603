// The rich-text view over QTextBrowser.
#include "textview/TextView.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>

#include "platform/qtext.h"
#include "rtf/RTFReader.h"
#include "rtf/TextLoader.h"

namespace textview {

namespace {
// What the first look converts before the window paints (milliseconds), and
// what each later slice may take while the reader already reads.
constexpr int kFirstPageBudgetMs = 15;
constexpr int kSliceBudgetMs = 25;
}  // namespace

// The members are built in declaration order: ownStyle_ is filled only when the caller passed
// null, control_ takes whichever sheet applies, and layout_ then gets control_ and the browser's
// document. Moving ownStyle_ below control_ in the class would break this.
TRichText::TRichText(rvf::TRVStyle* style, QWidget* parent)
    : QTextBrowser(parent),
      ownStyle_(style ? nullptr : std::make_unique<rvf::TRVStyle>()),
      control_(style ? style : ownStyle_.get()),
      layout_(control_, *document()) {
  setReadOnly(true);
  // With both link options off the browser follows no link by itself; anchorClicked still fires,
  // and Anchor decides what happens.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                          Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  document()->setUndoRedoEnabled(false);
  connect(this, &QTextBrowser::anchorClicked, this, &TRichText::Anchor);
  timer_.setSingleShot(true);
  // A zero single-shot timer fires when the event loop gets round to it, so input and painting get
  // their turn between slices; Slice arms it again while items remain.
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &TRichText::Slice);
}

TRichText::~TRichText() { timer_.stop(); }

bool TRichText::LoadRTF(std::string_view bytes) {
  control_.ReadCut = false;
  return rtf::LoadRTFStream(bytes, control_, &rtfWarnings_);
}

bool TRichText::DocumentCut() const { return (rtfWarnings_ & rtf::rtfwCutShort) || control_.ReadCut; }

void TRichText::LoadText(std::string_view bytes, int styleNo, int paraNo) {
  rtfWarnings_ = 0;
  control_.ReadCut = false;
  control_.RVData().Clear();
  rtf::LoadText(bytes, control_.RVData(), styleNo, paraNo);
}

void TRichText::Clear() {
  rtfWarnings_ = 0;
  control_.ReadCut = false;
  timer_.stop();
  control_.RVData().Clear();
  layout_.Begin();
}

void TRichText::Format() {
  // A slice still pending from an earlier call is dropped first, since Begin restarts at item 0;
  // the timer is armed again below only if the first step leaves items over.
  timer_.stop();
  ApplyBackground();
  ApplyTextWidth();
  layout_.Begin();
  const bool more = layout_.Step(kFirstPageBudgetMs);
  // The view's own cursor sat at the end of the empty document and moved
  // along with every insertion; the reader starts at the top.
  QTextCursor top(document());
  top.movePosition(QTextCursor::Start);
  setTextCursor(top);
  if (more) timer_.start();
  verticalScrollBar()->setValue(0);
}

void TRichText::FinishFormatting() {
  timer_.stop();
  while (layout_.Step(1000)) {
  }
}

void TRichText::Slice() {
  if (layout_.Step(kSliceBudgetMs)) timer_.start();
}

void TRichText::ApplyBackground() {
  QPalette pal = viewport()->palette();
  const rvf::TColor c = control_.Color;
  pal.setBrush(QPalette::Base, c == rvf::clNone ? QColor(Qt::white) : platform::WinColor(c));
  viewport()->setPalette(pal);
  setPalette(pal);
  const rvf::TRVBackground& bg = control_.Background;
  // A null image stands for no picture: paintEvent tests for it and then leaves the plain Base
  // colour.
  background_ = bg.Style != rvf::bsNoBitmap && !bg.Bitmap.Data.empty() ? layout_.PictureImage(bg.Bitmap) : QImage();
}

void TRichText::ApplyTextWidth() {
  // The root frame's margins lie inside the document's width.
  const int margins = ViewLength(control_.LeftMargin) + ViewLength(control_.RightMargin);
  const int available = viewport()->width() - margins;
  int text = available;
  // The minimum is applied after the maximum and so wins where the two conflict. A viewport of 800
  // with margins of 20 and 20 leaves 760; a maximum of 600 then gives a text width of 600 and a
  // wrap width of 640, as the margins are added back.
  if (control_.MaxTextWidth > 0) text = std::min(text, ViewLength(control_.MaxTextWidth));
  if (control_.MinTextWidth > 0) text = std::max(text, ViewLength(control_.MinTextWidth));
  // Setting the wrap lays the document out again, which can show or hide a scroll bar and bring
  // another resizeEvent here; testing the current mode and width first keeps that from going round
  // in circles.
  if (text == available) {
    if (lineWrapMode() != QTextEdit::WidgetWidth) setLineWrapMode(QTextEdit::WidgetWidth);
  } else if (lineWrapMode() != QTextEdit::FixedPixelWidth || lineWrapColumnOrWidth() != text + margins) {
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(text + margins);
  }
}

void TRichText::resizeEvent(QResizeEvent* event) {
  // Also called when a scroll bar comes or goes and the viewport changes.
  QTextBrowser::resizeEvent(event);
  ApplyTextWidth();
}

void TRichText::paintEvent(QPaintEvent* event) {
  if (!background_.isNull()) {
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    const QSize pic = background_.size();
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    switch (control_.Background.Style) {
      case rvf::bsStretched: p.drawImage(area, background_); break;
      case rvf::bsTiled: p.drawTiledPixmap(area, QPixmap::fromImage(background_)); break;
      case rvf::bsTiledAndScrolled:
        // The remainder makes the pattern move with the text: scrolled down 250 with a picture 100
        // high, the tiles start 50 pixels in. The picture is not null here, so neither divisor is
        // zero.
        p.drawTiledPixmap(area, QPixmap::fromImage(background_),
                          QPoint(scroll.x() % pic.width(), scroll.y() % pic.height()));
        break;
      case rvf::bsCentered:
        p.drawImage(QPoint((area.width() - pic.width()) / 2, (area.height() - pic.height()) / 2), background_);
        break;
      case rvf::bsTopLeft: p.drawImage(QPoint(0, 0), background_); break;
      case rvf::bsTopRight: p.drawImage(QPoint(area.width() - pic.width(), 0), background_); break;
      case rvf::bsBottomLeft: p.drawImage(QPoint(0, area.height() - pic.height()), background_); break;
      case rvf::bsBottomRight:
        p.drawImage(QPoint(area.width() - pic.width(), area.height() - pic.height()), background_);
        break;
      default: break;
    }
  }
  QTextBrowser::paintEvent(event);
}

// Jump numbers count from FirstJumpNo: if that is 100, jump 103 is entry 3. The list grows as
// slices are converted, so a jump further down is not found until its item has been reached.
bool TRichText::LocateJump(int jumpId, rvf::TCustomRVData*& document, int& itemNo) const {
  int k = jumpId - const_cast<rvf::TCustomRichText&>(control_).RVData().FirstJumpNo;
  const auto& jumps = layout_.Jumps();
  if (k < 0 || k >= int(jumps.size())) return false;
  document = jumps[size_t(k)].document;
  itemNo = jumps[size_t(k)].itemNo;
  return true;
}

void TRichText::ClickJump(int jumpId) { Anchor(QUrl(QStringLiteral("rvjump:%1").arg(jumpId))); }

void TRichText::Anchor(const QUrl& url) {
  if (url.scheme() == QLatin1String("rvjump")) {
    bool ok = false;
    int id = url.path().toInt(&ok);
    if (ok && OnJump) OnJump(id);
  } else if (url.scheme() == QLatin1String("rvnote")) {
    // Note texts are converted after the document, so the target anchor may not exist yet; the
    // rest is completed before scrolling.
    FinishFormatting();
    scrollToAnchor(QStringLiteral("rvnote-") + url.path());
  }
}

}  // namespace textview
