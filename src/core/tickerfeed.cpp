/*
 * Connects the main form's advertisement and ticker hooks to one shared advertisement state. At
 * start-up the loading hook fills that state and copies the list and index into the book's
 * configuration. The feed hook then picks a text for each screen, dresses the ticker and starts a
 * chain of two one-shot timers that holds the text still before it scrolls. A further handler
 * stops and restarts the ticker as the application loses and regains the focus.
 */
#include "core/tickerfeed.h"

#include <QApplication>
#include <memory>

#include "base/numbers.h"
#include "base/strings.h"
#include "ui/Ticker.h"
#include "core/Unit1.h"
#include "core/Unit2.h"
#include "book/adlist.h"
#include "book/settings.h"
#include "ui/waitcursor.h"
#include "platform/qtext.h"
#include "platform/shell.h"

namespace core {
using namespace ::book;
using namespace ::ui;

void WireTickerFeed(TForm1& form) {
  // Shared by the loading, feeding and click callbacks, which keep it alive after this function
  // returns.
  auto ads = std::make_shared<AdState>();
  TForm1* f = &form;

  form.Services().advertisements = [ads](TConfig& c, const std::string& offline, bool hasOffline) {
    ads->AdListUrl = c.AdListUrl;
    WaitCursor wait;
    ads->Load(
        Settings().internetAgent,
        [&]() -> std::optional<std::string> {
          // No value means the book has no offline list, which differs from a list that is empty.
          if (!hasOffline) return std::nullopt;
          return offline;
        },
        [] { QCoreApplication::processEvents(); });
    wait.Restore();
    c.AdList = ads->AdList;
    c.NextAdIndex = ads->NextAdIndex;
  };

  form.tickerdelaytimer.setSingleShot(true);
  form.tickerstarttimer.setSingleShot(true);
  // The feed starts the ticker and this timer with 5 ms; the ticker then stops, and 4000 ms later
  // the second timer starts it, so scrolling begins after about 4005 ms.
  QObject::connect(&form.tickerdelaytimer, &QTimer::timeout, &form, [f] {
    if (TForm2* v = f->View()) v->ticker->Stop();
    f->tickerstarttimer.start(4000);
  });
  QObject::connect(&form.tickerstarttimer, &QTimer::timeout, &form, [f] {
    if (TForm2* v = f->View()) v->ticker->Start();
  });

  // The ticker rests while the program is minimised or in the background.
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &form, [f](Qt::ApplicationState state) {
    TForm2* v = f->View();
    if (!v || !v->ticker->isVisible()) return;
    if (state == Qt::ApplicationActive) {
      // While either timer runs, the pause is still on and a start here would cut it short.
      if (!f->tickerdelaytimer.isActive() && !f->tickerstarttimer.isActive()) v->ticker->Start();
    } else {
      v->ticker->Stop();
    }
  });

  form.feedTicker = [f, ads] {
    TForm2* v = f->View();
    if (!v) return;
    ui::TTicker* t = v->ticker;
    t->OnTickerTextClick = [ads](QObject*, ui::TTickerItem) {
      if (auto url = ads->ClickUrl()) platform::ShellOpen(platform::ToQ(*url));
    };
    const base::StringList& pc = f->Config.PageConfig;
    TickerFeed feed = FeedTicker(*ads, base::ValueOf(pc, "Description"));
    // Written back so that the configuration holds the same next index as the advertisement state.
    f->Config.NextAdIndex = ads->NextAdIndex;
    if (!feed.visible) {
      t->hide();
      return;
    }
    t->setToolTip(platform::PlainToolTip(platform::ToQ(feed.hint)));
    t->setCursor(feed.handCursor ? Qt::PointingHandCursor : Qt::ArrowCursor);
    t->show();
    t->SetTopText(QStringList{platform::ToQ(feed.topText)});
    int32_t textColor = base::StrToIntDef(base::ValueOf(pc, "TextColor"), 0);
    ui::TextFont font = t->TopFont();
    font.color = platform::WinColor(textColor);
    t->SetTopFont(font);
    ui::TextFont hi = t->TopHighlighterFont();
    hi.color = font.color;
    t->SetTopHighlighterFont(hi);
    ui::TextFont sep = t->TopSeparatorFont();
    sep.color = font.color;
    t->SetTopSeparatorFont(sep);
    t->SetTopColorFrom(base::StrToIntDef(base::ValueOf(pc, "TextBGColor"), 0xFFFF));
    t->SetDrawingStyle(ui::TDrawingStyle::dsScrollHorizontal);
    t->Stop();
    t->Start();
    f->tickerdelaytimer.start(5);
  };
}

}  // namespace core
