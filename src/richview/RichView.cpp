// The rich-text view over QTextBrowser.
#include "richview/RichView.h"

#include <QPalette>
#include <QScrollBar>

#include "platform/qtext.h"
#include "rtf/RTFReader.h"
#include "rtf/TextLoader.h"

namespace richview {

namespace {
// What the first look converts before the window paints (milliseconds), and
// what each later slice may take while the reader already reads.
constexpr int kFirstPageBudgetMs = 15;
constexpr int kSliceBudgetMs = 25;
}  // namespace

// A style sheet passed in stays the caller's; with a null one the view creates and owns its own.
// The control and the layout are then built on whichever was chosen.
TRichText::TRichText(rvf::TRVStyle* style, QWidget* parent)
    : QTextBrowser(parent),
      ownStyle_(style ? nullptr : std::make_unique<rvf::TRVStyle>()),
      control_(style ? style : ownStyle_.get()),
      layout_(control_, *document()) {
  setReadOnly(true);
  // The browser must not follow links itself: clicks arrive as anchorClicked, and Anchor decides
  // by the scheme.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                          Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  document()->setUndoRedoEnabled(false);
  connect(this, &QTextBrowser::anchorClicked, this, &TRichText::Anchor);
  timer_.setSingleShot(true);
  // A zero interval fires once the event loop comes round, so painting and input get a turn
  // between two slices.
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &TRichText::Slice);
}

TRichText::~TRichText() { timer_.stop(); }

bool TRichText::LoadRTF(std::string_view bytes) { return rtf::LoadRTFStream(bytes, control_); }

// Replaces the model's content only; Format has to follow before the new text is laid out.
void TRichText::LoadText(std::string_view bytes, int styleNo, int paraNo) {
  control_.RVData().Clear();
  rtf::LoadText(bytes, control_.RVData(), styleNo, paraNo);
}

void TRichText::Clear() {
  timer_.stop();
  control_.RVData().Clear();
  layout_.Begin();
}

// Starts the layout afresh. The timer is stopped first so that no slice left from the previous run
// interferes. Step returns true while work remains, and then the timer carries on through Slice.
void TRichText::Format() {
  timer_.stop();
  ApplyBackground();
  layout_.Begin();
  if (layout_.Step(kFirstPageBudgetMs)) timer_.start();
  verticalScrollBar()->setValue(0);
}

// Lays out the rest in one go, without returning to the event loop, for callers that need the
// whole document in place.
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
  QColor colour = c == rvf::clNone ? QColor(Qt::white) : platform::WinColor(c);
  QBrush brush(colour);
  const rvf::TRVBackground& bg = control_.Background;
  // Only tiled bitmaps that decode replace the plain colour; with other styles the colour stays.
  if (bg.Style != rvf::bsNoBitmap && !bg.Bitmap.Data.empty()) {
    QImage img = layout_.PictureImage(bg.Bitmap);
    if (!img.isNull() && (bg.Style == rvf::bsTiled || bg.Style == rvf::bsTiledAndScrolled)) {
      brush = QBrush(img);
    }
  }
  pal.setBrush(QPalette::Base, brush);
  viewport()->setPalette(pal);
  setPalette(pal);
}

bool TRichText::LocateJump(int jumpId, rvf::TCustomRVData*& document, int& itemNo) const {
  // Jump numbers start at FirstJumpNo: if that is 100, jump 102 gives index 2, the third entry.
  // Outside the list the outputs are left untouched.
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
    // The note may lie in a part not yet laid out, so the layout is finished before scrolling. A
    // link "rvnote:3" goes to the anchor "rvnote-3".
    FinishFormatting();
    scrollToAnchor(QStringLiteral("rvnote-") + url.path());
  }
}

}  // namespace richview
