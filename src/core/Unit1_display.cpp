// Showing a screen: a new view, the screen's members read in one archive
// session, hotspots, buttons, the transition, then the pending start action
// and the picture's own action.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "ui/boundedtext.h"
#include "base/numbers.h"
#include "base/strings.h"
#include "core/Unit1.h"
#include "core/Unit2.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "platform/shell.h"
#include "platform/transitions.h"
#include "ui/waitcursor.h"

namespace core {
using namespace ::book;
using namespace ::ui;

void TForm1::DisplayPage(int) {
  if (CurrentPage < 0 || CurrentPage >= static_cast<int>(Config.PageNames.size())) return;
  const std::string page = Config.PageNames[static_cast<size_t>(CurrentPage)];
  // The reader's moves start a new chain; a screen's own actions extend it.
  ++displays_;
  bool repeated = false;
  if (automatic_) {
    repeated = std::find(chain_.begin(), chain_.end(), page) != chain_.end();
    chain_.push_back(page);
  } else {
    chain_.assign(1, page);
  }
  std::unique_ptr<PreparedScreen> ready = screens_.Take(page);
  // A screen not prepared ahead starts coming out of the archive and being
  // decoded now, while the outgoing screen is captured and the new view made
  // (of the size of the one it replaces).
  std::optional<ScreenPreparation> preparing;
  if (!ready) preparing.emplace(book_, page, view_ ? view_->ie->size() : QSize());

  // The outgoing screen leaves through the transition; the old view goes
  // once control is back in the event loop, never under a running handler.
  QPixmap outgoing;
  if (view_) {
    // Taken without an alpha channel (the view paints all of itself over the
    // container's colour): the transition's cover then hides the new view
    // whole, which is not painted under it, and is drawn by plain copying.
    outgoing = QPixmap(view_->size());
    outgoing.fill(FormContainer1->palette().color(QPalette::Window));
    view_->render(&outgoing);
    view_->hide();
    view_->deleteLater();
  }
  auto* view = new TForm2(*this, FormContainer1);
  view_ = view;
  Form2 = view;
  // Shown under the transition's cover before its picture is ready: nothing
  // is painted until control is back in the event loop, and the cover hides
  // the whole view when it starts; the picture's last bytes are then all that
  // stands between the click and the first frame.
  view->move(0, 0);
  view->show();
  platform::RunTransition(FormContainer1, outgoing, platform::RandomTransition());

  if (!ready) {
    WaitCursor wait;
    ready = std::make_unique<PreparedScreen>(preparing->Finish(view->ie->size()));
  }
  Config.PageConfig = std::move(ready->config);
  Config.PageAudioStream = std::move(ready->audio);
  Config.PageActions = std::move(ready->actions);
  const std::string markerAction = ready->markerAction;
  const int markerMode = ready->markerMode;
  view->pictureBytes = std::move(ready->jpeg);
  if (ready->shown.ok) {
    view->ie->SetPicture(ready->shown.visible, ready->shown.fullSize);
    if (ready->shown.bottomLeft.isValid())
      view->ie->SetBackground(ready->shown.bottomLeft);
    else  // the picture fills the view: decoded only if ever asked for
      view->ie->SetBackgroundLater([view] { return platform::BottomLeftPixel(view->pictureBytes); });
  }
  ready.reset();
  DrawActions();

  const auto& pc = Config.PageConfig;
  std::string url = base::ValueOf(pc, "URL");
  btnweblink->setEnabled(!url.empty());
  btnweblink->setToolTip(platform::PlainToolTip(LabelText(base::ValueOf(pc, "URLDesc"))));
  btnprint->setEnabled(base::ValueOf(pc, "CanPrintPage") == "YES");
  btncopy->setEnabled(base::ValueOf(pc, "CanSaveToClipboard") == "YES");
  if (feedTicker) feedTicker();
  HandlePageNavigation();

  PrepareAhead();

  // What the screen starts by itself runs once control is back in the event
  // loop, after the screen is shown: the pending start action first, then
  // the picture's own action. A screen that a chain of such actions reaches
  // a second time ends the chain: it is shown and starts nothing.
  std::vector<std::string> actions;
  if (!Config.StartAction.empty()) {
    actions.push_back(std::move(Config.StartAction));
    Config.StartAction.clear();
  }
  if (markerMode != -1 && !markerAction.empty() && !repeated) {
    bool run = true;
    if (markerMode == 0) {
      run = base::IndexOf(Config.MarkerDone, page) < 0;
      if (run) Config.MarkerDone.push_back(page);
    }
    if (run) actions.push_back(markerAction);
  }
  if (!actions.empty()) RunAutomaticActions(std::move(actions));
}

void TForm1::RunAutomaticActions(std::vector<std::string> actions) {
  ++automaticQueued_;
  QTimer::singleShot(0, this, [this, actions = std::move(actions), shown = displays_] {
    --automaticQueued_;
    // A screen replaced before its actions came to run starts nothing.
    if (shown != displays_) return;
    // Jumps made from here are no reader's: DisplayPage counts them into the
    // chain. A window an action opens may run an event loop of its own;
    // the flag covers that too, and drops with the last action.
    const bool outer = automatic_;
    automatic_ = true;
    for (const std::string& line : actions) {
      ActionParameters a = GetActionParameters(line);
      ProcessClickPara(a.clickKind, a.clickParam, a.clickPos);
    }
    automatic_ = outer;
  });
}

void TForm1::PrepareAhead() {
  if (!PrefetchScreens || !view_) return;
  // The next screen, the previous one, then where the hotspots jump, in the
  // order they lie on the screen, as far as the cache's bound allows.
  const int count = static_cast<int>(Config.PageNames.size());
  std::vector<std::string> pages;
  auto add = [&](int i) {
    if (i < 0 || i >= count || i == CurrentPage) return;
    const std::string& name = Config.PageNames[static_cast<size_t>(i)];
    if (std::find(pages.begin(), pages.end(), name) == pages.end()) pages.push_back(name);
  };
  add(CurrentPage + 1);
  add(CurrentPage - 1);
  for (const auto& h : view_->hotspots) {
    const ActionParameters a = GetActionParameters(h.action);
    if (a.clickKind == ckPage) add(PageIndexOf(a.clickParam));
    if (a.overKind == okPage) add(PageIndexOf(a.overParam));
  }
  screens_.PrepareOnly(book_, pages, view_->ie->size());
}

void TForm1::DrawActions() {
  if (!view_) return;
  HoverLatch = -1;
  view_->hotspots = ParseHotspots(Config.PageActions);
  auto& objects = view_->ie->Objects();
  objects.clear();
  for (const auto& h : view_->hotspots) {
    platform::VectorObject o;
    o.kind = h.shape == HotspotShape::Rect ? platform::VectorObject::Kind::Box : platform::VectorObject::Kind::Ellipse;
    o.bounds = QRect(h.left, h.top, h.width, h.height);
    o.penVisible = Config.HotspotOutLine;
    o.penStyle = Qt::DashLine;
    o.penColor = platform::WinColor(Config.HotspotInactiveColor);
    objects.push_back(o);
  }
  view_->ie->ObjectsChanged();
}

void TForm1::HandlePageNavigation() {
  int count = static_cast<int>(Config.PageNames.size());
  btnfirst->setEnabled(CurrentPage > 0);
  btnprev->setEnabled(CurrentPage > 0);
  btnnext->setEnabled(CurrentPage < count - 1);
  btnlast->setEnabled(CurrentPage < count - 1);
  if (audioButtons) audioButtons();
}

void TForm1::btnweblinkClick() {
  std::string url = base::ValueOf(Config.PageConfig, "URL");
  if (url.empty()) return;
  // A screen's link may name the reader's stored one as the actions do.
  if (auto built = ProcessUrl(url)) platform::ShellOpen(platform::ToQ(*built));
}

void TForm1::btnprintClick() {
  if (!view_ || !view_->ie->HasPicture()) return;
  // The preview shows the picture as it will be printed; its own print
  // button chooses the printer and prints.
  const QImage img = view_->Picture();
  QPrinter printer;
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle("Print Preview");
  connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&img](QPrinter* target) {
    QPainter p(target);
    const QRect page = p.viewport();
    const QSize size = img.size().scaled(page.size(), Qt::KeepAspectRatio);
    p.setViewport(page.x(), page.y(), size.width(), size.height());
    p.setWindow(img.rect());
    p.drawImage(0, 0, img);
  });
  platform::CurrentDialogs().RunModal(preview);
}

void TForm1::btncopyClick() {
  if (!view_) return;
  QGuiApplication::clipboard()->setImage(view_->Picture());
  platform::InfoBox("Image copied to Clipboard.");
}

}  // namespace core
