#include "web/htmledit.h"

#include <QEventLoop>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <memory>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/qtext.h"

namespace web {

Thtmleditfrm::Thtmleditfrm(QWidget* parent, std::string dataFolder) : TBrowserBase(parent, std::move(dataFolder)) {
  setWindowTitle("MarkerInsert: Where Do We Show The Script Display?");
  auto* label = new QLabel(
      "Type, JUST ONCE, the words SHOWITHERE (in capitals as one word) where you wish the display, from this "
      "script, to appear on your web page. If you wish to change an existing location, delete the existing words "
      "and type them in again in the new spot.",
      this);
  label->setWordWrap(true);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setText("OK");
  SpeedButton2 = new QToolButton(this);
  SpeedButton2->setText("Cancel");
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  bar->addWidget(SpeedButton2);
  bar->addWidget(SpeedButton1);
  auto* column = new QVBoxLayout(this);
  column->addWidget(label);
  column->addWidget(BrowserArea(), 1);
  column->addLayout(bar);
  connect(SpeedButton2, &QToolButton::clicked, this, [this] {
    result_.clear();
    reject();
  });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] {
    if (!ViewIfMade()) return reject();
    // The page's text comes back asynchronously; the window waits for it,
    // and a late answer finds only the shared state.
    struct Wait {
      bool got = false;
      QString html;
      QEventLoop loop;
    };
    auto state = std::make_shared<Wait>();
    ViewIfMade()->page()->toHtml([state](const QString& html) {
      state->html = html;
      state->got = true;
      state->loop.quit();
    });
    QTimer::singleShot(10000, &state->loop, &QEventLoop::quit);
    if (!state->got) state->loop.exec();
    if (!state->got) return;
    result_ = platform::FromQ(state->html);
    accept();
  });
  setSizeGripEnabled(true);
  resize(734, 514);
}

void Thtmleditfrm::FormInit(const std::string& pagePath) {
  designMode_ = false;
  NavigateUrl(QUrl::fromLocalFile(platform::PathToQ(pagePath)));
}

void Thtmleditfrm::OnNavigateComplete(bool) {
  ViewIfMade()->page()->runJavaScript("document.designMode = 'on'; document.designMode",
                                      [this](const QVariant& v) { designMode_ = v.toString() == "on"; });
}

}  // namespace web
