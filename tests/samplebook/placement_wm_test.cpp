// Where the engine's windows land on a desktop: an X server with the openbox
// window manager running, so that windows get real frames with title bars
// and placement goes through the manager. Every window the sample book opens,
// the core's own windows, every position code and a kept window reopened are
// checked by their frames as the X server has them, against the work area.
// A picture of the screen with each window is written to
// build/screenshots/placement-<screen size>/ for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QInputDialog>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>
#include <cstdlib>
#include <set>
#include <xcb/xcb.h>

#include "base/strings.h"
#include "book/actions.h"
#include "core/about.h"
#include "core/addfilefromuser.h"
#include "core/altersr.h"
#include "core/downloadstatus.h"
#include "core/httpdownload.h"
#include "core/myexitup.h"
#include "core/pass.h"
#include "core/protectedmsg.h"
#include "core/srunit.h"
#include "core/webcheck.h"
#include "platform/dialogs.h"
#include "sample.h"
#include "support/qt/eventwait.h"
#include "ui/placement.h"

namespace {

using testsupport::WaitFor;

xcb_connection_t* Connection() {
  return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The frame the window manager put around `w`: the window that holds it
// directly under the root, in screen coordinates.
QRect XFrame(const QWidget& w) {
  xcb_connection_t* c = Connection();
  xcb_window_t window = static_cast<xcb_window_t>(w.winId());
  for (;;) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return {};
    const xcb_window_t parent = tree->parent, root = tree->root;
    std::free(tree);
    if (parent == root || parent == XCB_NONE) break;
    window = parent;
  }
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (!g) return {};
  const QRect r(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
  std::free(g);
  return r;
}

QRect Work() { return QGuiApplication::primaryScreen()->availableGeometry(); }

std::string Text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// Waits until `w` is on the screen in its frame, where the engine placed it.
bool Framed(QWidget& w) {
  return WaitFor([&] {
    if (!w.isVisible() || !w.windowHandle() || !w.windowHandle()->isExposed() || !ui::FramePlaced(w)) return false;
    return XFrame(w) == ui::FrameGeometry(w);
  });
}

// The screen as it is, saved under `name`: every window painted now, and
// the X server past what it was sent, before the picture is taken.
void Shot(const std::string& name) {
  static const QString folder = [] {
    const QSize s = QGuiApplication::primaryScreen()->size();
    QString f = QString(VANTLE_BINARY_DIR "/screenshots/placement-%1x%2/").arg(s.width()).arg(s.height());
    QDir().mkpath(f);
    return f;
  }();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->repaint();
  xcb_connection_t* c = Connection();
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QString::fromStdString(name) + ".png");
}

// The screen's transition has run to its end.
bool TransitionEnded(const QWidget& container) {
  for (const auto* a : container.findChildren<QVariantAnimation*>())
    if (a->state() == QAbstractAnimation::Running) return false;
  return true;
}

// Pictures are named after the test and numbered in the order taken.
std::string ShotPrefix() {
  static std::string test;
  static int n = 0;
  const std::string now = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  if (now != test) {
    test = now;
    n = 0;
  }
  const std::string number = std::to_string(++n);
  return test.substr(0, 12) + "-" + std::string(number.size() < 2 ? 1 : 0, '0') + number + "-";
}

std::string NameOf(const QWidget& w) {
  std::string name = w.windowTitle().isEmpty() ? w.metaObject()->className() : w.windowTitle().toStdString();
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '-';
  return name.substr(0, 40);
}

// `w` framed inside the work area with room for its whole caption; returns
// its frame.
QRect ExpectPlaced(QWidget& w, const std::string& what) {
  if (!Framed(w)) {
    ADD_FAILURE() << what << ": never shown in its frame: X has " << Text(XFrame(w)) << ", the engine "
                  << Text(ui::FrameGeometry(w)) << (ui::FramePlaced(w) ? "" : ", not yet placed");
    return {};
  }
  const QRect frame = XFrame(w);
  EXPECT_TRUE(Work().contains(frame)) << what << ": frame " << Text(frame) << " outside the work area "
                                      << Text(Work());
  EXPECT_LE(platform::CaptionWidth(w.windowTitle()), frame.width())
      << what << ": the caption \"" << w.windowTitle().toStdString() << "\" has no room";
  // A window that opens with a shape effect is pictured once it is whole.
  EXPECT_TRUE(WaitFor([&] { return w.mask().isEmpty(); })) << what << ": its opening effect never ended";
  Shot(ShotPrefix() + what);
  return frame;
}

// The visible windows other than the main form.
std::vector<QWidget*> OtherWindows(const QWidget& main) {
  std::vector<QWidget*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &main && w->isVisible() && w->isWindow() && w->windowType() != Qt::ToolTip &&
        w->windowType() != Qt::Popup)
      found.push_back(w);
  return found;
}

// Modal windows are shown, checked and closed; the kinds of windows seen are
// counted by name.
struct Desk {
  samplebook::Sample s;
  std::set<std::string> seen;
  Desk() {
    s.form->show();
    s.dialogs.inputs = {QString("vantle"), QString("vantle")};  // the locked screen
    s.dialogs.onModal = [this](QDialog& d) {
      d.show();
      seen.insert(NameOf(d));
      ExpectPlaced(d, NameOf(d));
      d.hide();
      return int(QDialog::Rejected);
    };
  }
  // Checks and closes the windows that an action left open.
  void CloseOthers() {
    for (QWidget* w : OtherWindows(*s.form)) {
      seen.insert(NameOf(*w));
      ExpectPlaced(*w, NameOf(*w));
      w->close();
    }
    EXPECT_TRUE(WaitFor([this] { return OtherWindows(*s.form).empty(); })) << "a window stays open after its close";
  }
};

// Actions that open no window of their own.
bool OpensAWindow(int kind) {
  using namespace book;
  static const std::set<int> none = {ckNone, ckPage, ckUrlExt, ckMakeFile, ckCopyTextClip, ckFile, ckAny, ckFilePdf,
                                     ckStartWindows, ckDesktopIcon, ckSystemTray, ckHttpDownload};
  return !none.count(kind);
}

}  // namespace

TEST(PlacementOnX, TheMainFormAndEveryWindowOfTheSampleBook) {
  Desk desk;
  auto& f = *desk.s.form;
  ASSERT_TRUE(Framed(f));
  const QRect main = ExpectPlaced(f, "title-page");
  // Centred in the work area, frame and all.
  EXPECT_LE(std::abs(main.center().x() - Work().center().x()), 1);
  EXPECT_LE(std::abs(main.center().y() - Work().center().y()), 1);
  f.btnstartClick();
  ASSERT_TRUE(WaitFor([&] { return !f.AutomaticActionsPending(); }));
  desk.CloseOthers();
  for (int page = 0; page < static_cast<int>(f.Config.PageNames.size()); ++page) {
    ASSERT_TRUE(f.GoToPage(page));
    ASSERT_TRUE(WaitFor([&] { return !f.AutomaticActionsPending(); }));
    desk.CloseOthers();
    ASSERT_TRUE(WaitFor([&] { return TransitionEnded(*f.FormContainer1); }));
    Shot(ShotPrefix() + "screen-" + f.Config.PageNames[static_cast<size_t>(page)]);
    const auto hotspots = f.View()->hotspots;
    for (const auto& h : hotspots) {
      const book::ActionParameters a = book::GetActionParameters(h.action);
      if (!OpensAWindow(a.clickKind)) continue;
      ASSERT_EQ(f.CurrentPage, page);
      f.ProcessClickPara(a.clickKind, a.clickParam, a.clickPos);
      desk.CloseOthers();
    }
  }
  // Popups, widgets, trackers, documents, media, sheets and web windows.
  const std::set<std::string> every = {
      "Add-Text-to-File", "Audio-Playback", "CheckList-Item-list-Widget", "ClipBoard-QuickForm",
      "Display-Image-with-Text", "FormFiller-Browser", "Image-Display", "JPEG-Animator", "Notes-Tracker-Widget",
      "Paypal-Form", "People-Tracker-Widget", "Playlist-tones", "RTF-RVF-Display", "Script-Generator",
      "SecretPage-Access", "SpreadSheet-Widget--Household-budget", "SpreadSheet-Widget--My-own-sheet",
      "SpreadSheet-Widget--Price-list", "Text-Display", "Text-RVF-Display", "Thing-Tracker-Widget", "Tip-of-the-Day",
      "Vantle-Flash-Content", "VedivIv-Browser", "Video-Playback", "Web-Connection", "Web-Tracker-Widget", "Weblink",
      "When-Tracker-Widget", "Widget--FTP-Upload", "Widget--ZIP-Archives", "mycalendarfrm"};
  EXPECT_EQ(desk.seen, every);
}

TEST(PlacementOnX, TheCoresOwnWindows) {
  Desk desk;
  auto& f = *desk.s.form;
  ASSERT_TRUE(Framed(f));
  f.btnstartClick();
  ASSERT_TRUE(WaitFor([&] { return !f.AutomaticActionsPending(); }));
  desk.CloseOthers();
  ASSERT_TRUE(f.GoToPage(1));
  f.btntocClick();
  core::btnaboutClick(f);
  core::ChooseFolder(&f, core::kChooseDownloadFolderText);
  // The changed update page at close, in the web module's window.
  f.Targets.ExitUpWebFormInit("http://127.0.0.1:9/softup/update.htm",
                              "<html><body><h1>News</h1><p>Version 3 of the engine is out.</p></body></html>");

  // Windows shown without the modal seam: made here as the core makes them.
  auto show = [](QWidget& w, const std::string& name) {
    w.show();
    ExpectPlaced(w, name);
    w.hide();
  };
  {
    core::Tpassfrm w("secret", &f);
    show(w, "book-password");
  }
  {
    core::Tprotectedmsgfrm w(&f);
    show(w, "protected-folder");
  }
  {
    core::Tdownloadstatusfrm w(&f);
    w.Forminit("http://127.0.0.1/files/tool.zip");
    show(w, "download-status");
  }
  {
    core::Tmyexitupfrm w(&f);
    show(w, "exit-up-note");
  }
  for (int pos : {-1, 0, 8}) {
    core::Twebcheckfrm w(&f);
    w.FormInit("The Web Page (or file) at\r\nhttp://127.0.0.1/\r\nhas changed. Would you like to see it?",
               "http://127.0.0.1/", pos, 3);
    show(w, "web-check-" + std::to_string(pos));
  }
  {
    core::Taddfilefromuserfrm w(&f);
    w.FormInit("Tell us what you think:", "BLUE", 4);
    show(w, "add-to-file");
  }
  {
    core::Tsrform w(&f);
    w.FormInit("The name to put into the page:", "NAME", 7);
    show(w, "search-replace");
  }
  {
    core::Taltersrform w(&f);
    w.FormInit(2);
    show(w, "alter-search");
  }
  {
    auto box = platform::MakeInputBox(&f, "Password required", "Enter Screen Password:", true);
    show(*box, "screen-password");
  }
}

TEST(PlacementOnX, EveryPositionCodePutsTheFrameWhereItSays) {
  Desk desk;
  auto& f = *desk.s.form;
  ASSERT_TRUE(Framed(f));
  f.btnstartClick();
  ASSERT_TRUE(WaitFor([&] { return !f.AutomaticActionsPending(); }));
  desk.CloseOthers();
  struct Case {
    int kind;
    std::string param;
    ui::PlacementRule rule;
    std::vector<int> codes;
    bool bySize;  // placed for the size it has (the checklist is placed for its design size)
  };
  const Case cases[] = {
      {book::ckText, "A note\xE7YELLOW", ui::PlacementRule::Popup, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
      {book::ckCalendar, "", ui::PlacementRule::Popup, {0, 2, 6, 8}, true},
      {book::ckCheckList, "sample.ckl\xE7YELLOW", ui::PlacementRule::CheckList, {0, 5, 8}, false},
      {book::ckWebLink, "Your link\xE7" "BLUE", ui::PlacementRule::Widget, {-1, 0, 2, 4, 6, 8}, true},
  };
  for (const auto& c : cases) {
    for (int code : c.codes) {
      QRect frame;
      desk.s.dialogs.onModal = [&](QDialog& d) {
        d.show();
        frame = ExpectPlaced(d, NameOf(d) + "-code-" + std::to_string(code));
        d.hide();
        return int(QDialog::Rejected);
      };
      f.ProcessClickPara(c.kind, c.param, code);
      ASSERT_FALSE(frame.isNull()) << c.kind << " " << code;
      if (auto at = ui::PositionForCode(code, c.rule, Work(), frame.size()); at && c.bySize) {
        EXPECT_EQ(frame.topLeft(), *at) << "kind " << c.kind << " code " << code;
      }
    }
  }
}

TEST(PlacementOnX, KeptWindowsReopenWhereTheyWere) {
  Desk desk;
  auto& f = *desk.s.form;
  ASSERT_TRUE(Framed(f));
  f.btnstartClick();
  ASSERT_TRUE(WaitFor([&] { return !f.AutomaticActionsPending(); }));
  desk.CloseOthers();
  // The text clips at the centre, and the web connection window at its own
  // place, ten times each.
  const std::string clips = "Name\xE7" "E-mail\xE7" "BLUE";
  auto clipsOpen = [&] { f.ProcessClickPara(book::ck7TextClip, clips, 4); };
  ASSERT_TRUE(f.GoToPage(base::IndexOf(f.Config.PageNames, "webpages.jpg")));
  const auto web = book::GetActionParameters(f.View()->hotspots[0].action);
  ASSERT_EQ(web.clickKind, book::ckUrlInt);
  auto webOpen = [&] { f.ProcessClickPara(web.clickKind, web.clickParam, web.clickPos); };
  for (const auto& open : {std::function<void()>(clipsOpen), std::function<void()>(webOpen)}) {
    std::vector<QRect> frames;
    for (int i = 0; i < 10; ++i) {
      open();
      const auto windows = OtherWindows(f);
      ASSERT_EQ(windows.size(), 1u);
      QWidget& w = *windows.front();
      ASSERT_TRUE(Framed(w));
      frames.push_back(XFrame(w));
      EXPECT_TRUE(Work().contains(frames.back())) << Text(frames.back());
      w.close();
      ASSERT_TRUE(WaitFor([&] { return OtherWindows(f).empty(); }));
    }
    for (const QRect& r : frames) EXPECT_EQ(Text(r), Text(frames.front()));
  }
}

int main(int argc, char** argv) {
  // Without a sound card the media windows play into a silent sink.
  setenv("GST_PLUGIN_FEATURE_RANK", "fakeaudiosink:MAX", 0);
  app::PrepareApplication();
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
