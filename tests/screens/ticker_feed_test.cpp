// The screen view's ticker: descriptions, the book's offline advertisement
// list rotating over the screens, the pause before scrolling, the click.
#include <gtest/gtest.h>

#include "ui/Ticker.h"
#include "core/Unit2.h"
#include "core/tickerfeed.h"
#include "platform/shell.h"
#include "screenbook.h"

using screentest::Jpeg;
using screentest::Running;
using testsupport::BookBuilder;

namespace {
// Builds a book of screens s1 to sN listed in pageorder.dat. With `described` set, each screen but
// the second gets a .cfg, so moving from screen 1 to screen 2 shows what the ticker does when a
// description is absent.
BookBuilder Screens(int n, bool described) {
  BookBuilder b;
  b.Add("settings.dat", "");
  std::string order;
  for (int i = 1; i <= n; ++i) {
    std::string name = 's' + std::to_string(i);
    order += name + ".jpg\r\n";
    b.Add(name + ".jpg", Jpeg(Qt::white));
    // TextColor carries red in its low byte, so 255 is expected back as QColor(255, 0, 0).
    if (described && i != 2) b.Add(name + ".cfg", "Description=About screen " + std::to_string(i) + "\r\nTextColor=255\r\n");
  }
  b.Add("pageorder.dat", order);
  return b;
}
QString Top(core::TForm1& f) { return f.View()->ticker->TopText().join("|"); }
}  // namespace

TEST(TickerFeed, DescriptionsOrAHiddenTicker) {
  Running r(Screens(3, true), core::WireTickerFeed);
  auto& f = *r.form;
  f.show();
  f.btnstartClick();
  auto* t = f.View()->ticker;
  EXPECT_TRUE(t->isVisible());
  EXPECT_EQ(Top(f), "About screen 1");
  EXPECT_TRUE(t->toolTip().isEmpty());
  EXPECT_EQ(t->TopFont().color, QColor(255, 0, 0));
  // Every piece of the strip in the text's 13-pixel Arial and colour.
  for (const ui::TextFont& piece : {t->TopFont(), t->TopHighlighterFont(), t->TopSeparatorFont()}) {
    EXPECT_EQ(piece.font.family(), "Arial");
    EXPECT_EQ(piece.font.pixelSize(), 13);
    EXPECT_EQ(piece.color, QColor(255, 0, 0));
  }
  EXPECT_EQ(t->TopColorFrom(), 0xFFFF);
  // It stands still, then scrolls four seconds later.
  EXPECT_TRUE(f.tickerdelaytimer.isActive());
  // The real timer is stopped and its signal invoked by name, so the test need not wait. This
  // first timeout leaves the ticker still and only sets up the second timer with its 4000 ms.
  f.tickerdelaytimer.stop();
  QMetaObject::invokeMethod(&f.tickerdelaytimer, "timeout");
  EXPECT_FALSE(t->Active());
  EXPECT_EQ(f.tickerstarttimer.interval(), 4000);
  f.tickerstarttimer.stop();
  QMetaObject::invokeMethod(&f.tickerstarttimer, "timeout");
  EXPECT_TRUE(t->Active());

  f.btnnextClick();  // no description: no ticker
  EXPECT_FALSE(f.View()->ticker->isVisible());
}

TEST(TickerFeed, OfflineListRotatesOverTheScreensAndOpensOnClick) {
  BookBuilder b = Screens(5, true);
  // No "adl.ini": the list's URL is empty, so only an empty value is genuine.
  b.Add("vorplank.tap", "AUTH=\r\nhttp://127.0.0.1/one==First ad\r\nhttp://127.0.0.1/two==Second ad\r\nno url here\r\n");
  Running r(b, core::WireTickerFeed);
  auto& f = *r.form;
  std::vector<QString> opened;
  // Records the address instead of opening a browser. It holds `opened` by reference, so the
  // opener has to be reset before this test returns.
  platform::SetShellOpener([&](const QString& s) {
    opened.push_back(s);
    return true;
  });
  f.btnstartClick();
  std::vector<QString> shown{Top(f)};
  EXPECT_EQ(f.View()->ticker->toolTip(),
            "Click to see this item. It will open a new window and not affect your eBook.");
  // The click comes while the first ad is still showing, so only its address is expected in
  // `opened`.
  f.View()->ticker->OnTickerTextClick(nullptr, ui::TTickerItem{0, 0});
  for (int i = 0; i < 4; ++i) {
    f.btnnextClick();
    shown.push_back(Top(f));
  }
  // Three entries over five screens wrap round, so screens 4 and 5 show entries 1 and 2 again. The
  // screens' own descriptions do not appear while the list is in use.
  EXPECT_EQ(shown, (std::vector<QString>{"First ad", "Second ad", "o url here", "First ad", "Second ad"}));
  EXPECT_EQ(opened, (std::vector<QString>{"http://127.0.0.1/one"}));
  platform::SetShellOpener(nullptr);
}

TEST(TickerFeed, AListThatFailsItsRuleIsNoList) {
  BookBuilder b = Screens(2, true);
  // The list is refused as a whole: its ad is not kept in AdList, and the ticker falls back to the
  // screen's description.
  b.Add("vorplank.tap", "auth=c29tZXRoaW5n\r\nhttp://127.0.0.1/==Ad\r\n");
  Running r(b, core::WireTickerFeed);
  r.form->btnstartClick();
  EXPECT_EQ(Top(*r.form), "About screen 1");
  EXPECT_TRUE(r.form->Config.AdList.empty());
}
