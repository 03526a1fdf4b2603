/*
 * Runs a browser window with a notes document above a web page and two buttons that hand a picture
 * or a video to the dispatcher's targets. The constructor builds the widgets with both buttons
 * off. FormInit then brings the values of one call and, because the window is reused, compares the
 * address with the one an earlier call left. The button handlers and the Home button read the
 * stored values at the time of the click, so they follow the latest FormInit.
 */
#include "web/vediviv.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "base/filenames.h"
#include "base/streams.h"
#include "book/actiontargets.h"
#include "textview/TextView.h"
#include "textview/viewerrules.h"
#include "ui/placement.h"

namespace web {
namespace {

// A small landscape in a frame: the picture button's face.
QIcon PictureIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 2));
  p.setBrush(QColor(200, 225, 250));
  p.drawRect(3, 5, 26, 22);
  // Shapes are painted back to front, so the hills cover the lower part of the pane; the pen goes
  // after the frame because the sun and the hills have no outline.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(240, 190, 40));
  p.drawEllipse(QPointF(21, 12), 3, 3);
  p.setBrush(QColor(70, 140, 70));
  p.drawPolygon(QPolygonF({QPointF(4, 26), QPointF(13, 14), QPointF(19, 21), QPointF(22, 18), QPointF(28, 26)}));
  return QIcon(pixmap);
}

QToolButton* MakeBigButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon,
                           const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setIconSize(QSize(28, 28));
  b->setText(text);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setFixedSize(52, 52);
  return b;
}

}  // namespace

// A field with fewer separators keeps its last part: "clip" stays "clip" and "a;b" leaves "b", so
// either one enables Show Video. With more of them, "a;b;c;d" leaves "d".
std::string VideoFieldRest(const std::string& video) {
  std::string rest = video;
  for (int i = 0; i < 3; ++i) {
    const size_t at = rest.find(';');
    if (at != std::string::npos) rest.erase(0, at + 1);
  }
  return rest;
}

std::string WithoutTrailingSlash(const std::string& url) {
  if (!url.empty() && url.back() == '/') return url.substr(0, url.size() - 1);
  return url;
}

Tguidemefrm::Tguidemefrm(const ui::WindowContext& context)
    : TBrowserBase(context.mainForm, context.DataFolder()), context_(context) {
  setObjectName("guidemefrm");
  setWindowTitle("VedivIv Browser");
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);

  rv = new textview::TRichText(&RVStyle1, this);
  rv->setObjectName("rv");
  textview::SetupDocumentView(*rv);
  rv->OnJump = [this](int id) { textview::OpenJump(*rv, id); };
  btnimage = MakeBigButton(this, "btnimage", "Show Image", PictureIcon(), "Image");
  btnvideo = MakeBigButton(this, "btnvideo", "Show Video", style()->standardIcon(QStyle::SP_MediaPlay), "Video");
  connect(btnimage, &QToolButton::clicked, this, [this] { btnimageClick(); });
  connect(btnvideo, &QToolButton::clicked, this, [this] { btnvideoClick(); });

  auto* notes = new QWidget(this);
  notes->setFixedHeight(kNotesHeight);
  auto* notesRow = new QHBoxLayout(notes);
  notesRow->setContentsMargins(0, 0, 2, 0);
  notesRow->setSpacing(2);
  notesRow->addWidget(rv, 1);
  notesRow->addWidget(btnimage, 0, Qt::AlignVCenter);
  notesRow->addWidget(btnvideo, 0, Qt::AlignVCenter);

  Panel5 = BrowserArea();
  auto* content = new QVBoxLayout;
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(0);
  content->addWidget(notes);
  content->addWidget(Panel5, 1);

  btnhome = MakeHomeButton(this, "Home");
  btnback = MakeButton(this, "btnback", "Go back one page", QStyle::SP_ArrowBack);
  btnfor = MakeButton(this, "btnfor", "Go forward one page", QStyle::SP_ArrowForward);
  btnreload = MakeButton(this, "btnreload", "Refresh / Reload current page", QStyle::SP_BrowserReload);
  btnstop = MakeButton(this, "btnstop", "Stop browsing", QStyle::SP_BrowserStop);
  btnclose = MakeButton(this, "btnclose", "Hide", QStyle::SP_DialogCloseButton);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addLayout(content, 1);
  row->addWidget(MakeSidePanel(this, 32, {btnhome, btnback, btnfor, btnreload, btnstop}, btnclose));
  btnimage->setEnabled(false);
  btnvideo->setEnabled(false);
  WireNavigation(btnback, btnfor, btnstop, btnreload, btnclose);
  // Read at the click, so Home goes to the address of the latest FormInit, in the spelling given
  // there.
  connect(btnhome, &QToolButton::clicked, this, [this] { Navigate(homeUrl_); });
  resize(700, 520);
}

Tguidemefrm::~Tguidemefrm() = default;

void Tguidemefrm::FormInit(const std::string& url, const std::string& picture, const std::string& video,
                           const std::string& notes) {
  homeUrl_ = url;
  picture_ = picture;
  video_ = video;
  notes_ = notes;
  btnimage->setEnabled(!picture.empty());
  btnvideo->setEnabled(!VideoFieldRest(video).empty());

  // Nine tenths of the work area, from its top left corner: 1920 by 1080 gives 1728 by 972. It is
  // set on each call, so a size the reader chose does not last to the next one.
  ui::SetFrameGeometry(*this, [] {
    const QRect area = ui::WorkArea();
    return QRect(area.topLeft(), QSize(int(std::lround(0.9 * area.width())), int(std::lround(0.9 * area.height()))));
  });

  // A notes member the book does not hold leaves the notes as they were.
  const std::string name = base::ExtractFileName(notes);
  if (!name.empty()) {
    const std::string path = base::JoinPath(DataFolder(), name);
    // A damaged document shows what could be read of it.
    if (base::FileExists(path)) {
      rv->LoadRVFFile(path);
      rv->Format();
    }
  }

  // The page as the author wrote it; the comparison ignores one trailing "/".
  const std::string trimmed = WithoutTrailingSlash(url);
  // lastUrl_ holds what FormInit last asked for, not where the reader went by links, so a repeated
  // address leaves the page they had reached. It starts empty, so an empty first address navigates
  // nowhere.
  if (trimmed != lastUrl_) {
    lastUrl_ = trimmed;
    Navigate(url);
  }
  if (layout()) layout()->activate();
}

void Tguidemefrm::btnimageClick() {
  const std::string name = base::ExtractFileName(picture_);
  // An empty std::function throws when called, so the target itself is tested as well as the
  // pointer to the targets.
  if (name.empty() || !context_.targets || !context_.targets->LoadImageFile) return;
  // The picture popup opens no window for a picture that does not decode.
  context_.targets->LoadImageFile(base::JoinPath(DataFolder(), name), 4);
}

// Rewrites a copy of the field with \xE7 for each semicolon, so video_ stays as given for the next
// click. "m;s;clip" has two separators and gets a third at the end; "m;s;clip;" already has three
// and gets none.
void Tguidemefrm::btnvideoClick() {
  std::string param = video_;
  int separators = 0;
  for (char& c : param)
    if (c == ';') {
      c = '\xE7';
      ++separators;
    }
  // "mode;size;source" is the field's usual form, and the preview takes a
  // source only when a separator ends it: without one it would play nothing.
  if (separators == 2) param += '\xE7';
  if (context_.targets && context_.targets->PreviewForminit) context_.targets->PreviewForminit(param, 4);
}

// Command 1 is forward and 2 is back; other numbers change nothing.
void Tguidemefrm::OnCommandStateChange(int command, bool enable) {
  if (command == 1) btnfor->setEnabled(enable);
  if (command == 2) btnback->setEnabled(enable);
}

}  // namespace web
