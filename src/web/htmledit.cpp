#include "web/htmledit.h"

#include <QEventLoop>
#include <QFile>
#include <QStringEncoder>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <memory>
#include <optional>
#include <unordered_map>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "base/cp1252.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "web/logic/charrefs.h"

namespace web {
namespace {

bool Named(const QString& charset, const char* name) { return charset.compare(name, Qt::CaseInsensitive) == 0; }

// The page as the browser serialised it, in the bytes of `charset`, the
// encoding the browser read it in (its name as the browser reports it), so
// that what the reader did not touch stays as it was. Characters that
// encoding lacks become references (charrefs.h); where none can stand,
// they are handed back in `unkept` and there are no bytes.
std::optional<std::string> PageBytes(const QString& html, const QString& charset, bool bom, QString& unkept) {
  const bool cp1252 = Named(charset, "windows-1252");
  const QByteArray name = charset.toLatin1();
  QStringEncoder encoder(cp1252 ? "" : name.constData(), bom ? QStringEncoder::Flag::WriteBom
                                                               : QStringEncoder::Flag::Default);
  std::unordered_map<char32_t, bool> known;
  std::function<bool(char32_t)> holds;
  if (cp1252) {
    holds = [](char32_t c) { return base::UnicodeToCp1252(c) >= 0; };
  } else if (Named(charset, "UTF-8") || charset.startsWith("UTF-16", Qt::CaseInsensitive)) {
    holds = [](char32_t) { return true; };
  } else if (encoder.isValid()) {
    holds = [&](char32_t c) {
      if (c < 0x80) return true;
      auto [at, fresh] = known.try_emplace(c, false);
      if (fresh) {
        QStringEncoder one(name.constData());
        const QByteArray bytes = one.encode(QString::fromUcs4(&c, 1));  // encodes only once taken
        at->second = !bytes.isEmpty() && !one.hasError();
      }
      return at->second;
    };
  } else {
    // An encoding Qt does not know: every encoding a page may declare holds
    // ASCII, and references stand for the rest.
    holds = [](char32_t c) { return c < 0x80; };
  }
  const ReferencedPage page = ReferenceUnheld(html.toStdU32String(), holds);
  if (!page.unkept.empty()) {
    unkept = QString::fromStdU32String(page.unkept);
    return std::nullopt;
  }
  const QString referenced = QString::fromStdU32String(page.html);
  if (cp1252) return platform::FromQ(referenced);
  if (encoder.isValid()) return QByteArray(encoder.encode(referenced)).toStdString();
  return referenced.toLatin1().toStdString();
}

}  // namespace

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
    // The page's text and encoding come back asynchronously; the window
    // waits for both, and a late answer finds only the shared state.
    struct Wait {
      int answers = 0;
      QString html, charset;
      QEventLoop loop;
      void Answered() {
        if (++answers == 2) loop.quit();
      }
    };
    auto state = std::make_shared<Wait>();
    ViewIfMade()->page()->runJavaScript("document.characterSet", [state](const QVariant& v) {
      state->charset = v.toString();
      state->Answered();
    });
    ViewIfMade()->page()->toHtml([state](const QString& html) {
      state->html = html;
      state->Answered();
    });
    QTimer::singleShot(10000, &state->loop, &QEventLoop::quit);
    if (state->answers < 2) state->loop.exec();
    if (state->answers < 2) return;
    QString unkept;
    std::optional<std::string> bytes = PageBytes(state->html, state->charset, bom_, unkept);
    if (!bytes) {
      QStringList shown;
      for (char32_t c : unkept.toStdU32String()) shown << QString::fromUcs4(&c, 1);
      platform::InfoBox("The page cannot hold these characters where they stand: " + shown.join("  ") +
                        "\nIt is written in " + state->charset +
                        ", and a script, a style or a comment cannot name a character that encoding lacks.\n"
                        "Please change them, or press Cancel to leave the page as it was.");
      return;
    }
    result_ = std::move(*bytes);
    accept();
  });
  setSizeGripEnabled(true);
  resize(734, 514);
}

void Thtmleditfrm::FormInit(const std::string& pagePath) {
  designMode_ = false;
  // The browser reads a byte-order mark and drops it; the page keeps it.
  QFile page(platform::PathToQ(pagePath));
  const QByteArray head = page.open(QIODevice::ReadOnly) ? page.read(3) : QByteArray();
  bom_ = head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
  NavigateUrl(QUrl::fromLocalFile(platform::PathToQ(pagePath)));
}

void Thtmleditfrm::OnNavigateComplete(bool) {
  ViewIfMade()->page()->runJavaScript("document.designMode = 'on'; document.designMode",
                                      [this](const QVariant& v) { designMode_ = v.toString() == "on"; });
}

}  // namespace web
