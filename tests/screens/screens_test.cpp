// Moving through a book as a reader does: Start, the buttons, screen
// passwords, the table of screens, hotspot clicks and hovers, picture markers
// and the start action.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QMouseEvent>
#include <QTreeWidget>

#include "ui/Ticker.h"
#include "core/Unit2.h"
#include "core/tocnew.h"
#include "platform/shell.h"
#include "book/marker.h"
#include "screenbook.h"
#include "support/qt/eventwait.h"

using screentest::Jpeg;
using screentest::Running;
using testsupport::BookBuilder;

namespace {

// Records every "TEXT=" popup the actions open.
struct TextLog {
  std::vector<std::string> texts;
  std::vector<std::string> colours;
  void Attach(core::TForm1& f) {
    f.Targets.EffectTextFormInit = [this](const book::TextParam& p, int) {
      texts.push_back(p.text);
      colours.push_back(p.colour);
    };
  }
};

BookBuilder FourScreens() {
  BookBuilder b;
  b.Add("settings.dat", "BookTitle=Nav\r\n")
      .Add("pageorder.dat", "a.jpg\r\nb.jpg\r\nc.jpg\r\nd.jpg\r\n")
      .Add("a.jpg", Jpeg(Qt::white)).Add("b.jpg", Jpeg(Qt::red)).Add("c.jpg", Jpeg(Qt::green))
      .Add("d.jpg", Jpeg(Qt::blue))
      .Add("c.cfg", "TocEntry=Locked\r\nGroup=G\r\nPassword=p\xE9?\r\n")
      .Add("b.cfg", "TocEntry=Bee\r\nGroup=G\r\nURL=http://127.0.0.1/\r\nCanPrintPage=YES\r\n")
      .Add("a.act",
           "BEGINCLICK:PAGE=B.JPG:ENDCLICKBEGINOVER:TEXT=over A:ENDOVER\r\nRECT:0,0,100,100\r\n"
           "BEGINOVER:TEXT=over B:ENDOVER\r\nELLIPSE:300,300,100,100\r\n"
           "BEGINCLICK:PAGE=nowhere.jpg:ENDCLICK\r\nRECT:50,50,100,100\r\n");
  return b;
}

}  // namespace

TEST(Navigation, StartAndTheFourButtons) {
  Running r(FourScreens());
  auto& f = *r.form;
  f.btnstartClick();
  EXPECT_EQ(f.CurrentPage, 0);
  EXPECT_FALSE(f.buttonpanel->isHidden());
  EXPECT_EQ(f.pages->currentWidget(), f.p2);
  ASSERT_NE(f.View(), nullptr);
  EXPECT_FALSE(f.btnfirst->isEnabled());
  EXPECT_FALSE(f.btnprev->isEnabled());
  EXPECT_TRUE(f.btnnext->isEnabled());

  f.btnfirstClick();  // on the first screen: nothing
  EXPECT_EQ(f.CurrentPage, 0);
  f.btnnextClick();
  EXPECT_EQ(f.CurrentPage, 1);
  EXPECT_TRUE(f.btnweblink->isEnabled());
  EXPECT_TRUE(f.btnprint->isEnabled());
  EXPECT_FALSE(f.btncopy->isEnabled());

  r.dialogs.inputs = {QString("pé?")};
  f.btnnextClick();  // c.jpg asks its password
  EXPECT_EQ(f.CurrentPage, 2);
  f.btnlastClick();
  EXPECT_EQ(f.CurrentPage, 3);
  EXPECT_FALSE(f.btnnext->isEnabled());
  bool ended = false;
  f.nextAtLastScreen = [&] { ended = true; };
  f.btnnextClick();  // the last screen: next ends the slideshow and stays
  EXPECT_TRUE(ended);
  EXPECT_EQ(f.CurrentPage, 3);
  f.btnlastClick();
  EXPECT_EQ(f.CurrentPage, 3);
  f.btnprevClick();
  EXPECT_EQ(f.CurrentPage, 2);  // its password was typed once: not asked again
  EXPECT_EQ(r.dialogs.prompts.size(), 1u);
  f.btnfirstClick();
  EXPECT_EQ(f.CurrentPage, 0);
}

TEST(Navigation, ScreenPasswordRightWrongCancelled) {
  Running r(FourScreens());
  auto& f = *r.form;
  f.btnstartClick();
  f.CurrentPage = 1;
  f.DisplayPage(1);

  r.dialogs.inputs = {QString("PÉ?")};  // case matters
  f.btnnextClick();
  EXPECT_EQ(f.CurrentPage, 1);
  EXPECT_EQ(r.dialogs.LastText(), "Wrong Screen Password.");
  EXPECT_EQ(r.dialogs.boxes.back().kind, platform::BoxKind::Information);

  r.dialogs.inputs = {QString("péł")};  // not the "?" the book's code page would make of it
  f.btnnextClick();
  EXPECT_EQ(f.CurrentPage, 1);
  EXPECT_EQ(r.dialogs.boxes.size(), 2u);

  r.dialogs.inputs = {std::nullopt};  // cancelled
  f.btnnextClick();
  EXPECT_EQ(f.CurrentPage, 1);
  EXPECT_EQ(r.dialogs.boxes.size(), 2u);
  EXPECT_EQ(r.dialogs.prompts.back(), "Password required|Enter Screen Password:");

  r.dialogs.inputs = {QString("pé?")};
  f.btnnextClick();
  EXPECT_EQ(f.CurrentPage, 2);
}

TEST(Navigation, AutoSlideBooksNeverAskScreenPasswords) {
  BookBuilder auto_;
  auto_.Add("settings.dat", "BookAutoSlide=YES\r\n")
      .Add("pageorder.dat", "a.jpg\r\nc.jpg\r\n")
      .Add("a.jpg", Jpeg(Qt::white))
      .Add("c.jpg", Jpeg(Qt::white))
      .Add("c.cfg", "Password=pw\r\n");
  Running r(auto_);
  bool slideStarted = false;
  r.form->startSlideShow = [&] { slideStarted = true; };
  r.form->btnstartClick();
  EXPECT_TRUE(slideStarted);
  r.form->btnnextClick();
  EXPECT_EQ(r.form->CurrentPage, 1);
  EXPECT_TRUE(r.dialogs.prompts.empty());
}

TEST(Navigation, TableOfScreensGroupsAndDoubleClick) {
  BookBuilder b;
  b.Add("settings.dat", "")
      .Add("pageorder.dat", "a.jpg\r\nb.jpg\r\nc.jpg\r\nd.jpg\r\n")
      .Add("a.jpg", Jpeg(Qt::white)).Add("b.jpg", Jpeg(Qt::white)).Add("c.jpg", Jpeg(Qt::white))
      .Add("d.jpg", Jpeg(Qt::white))
      .Add("a.cfg", "TocEntry=Intro\r\n")
      .Add("b.cfg", "TocEntry=One\r\nGroup=Part\r\n")
      .Add("c.cfg", "TocEntry=Two\r\nGroup=Intro\r\nPassword=x\r\n")  // same as a's title
      .Add("d.cfg", "TocEntry=Three\r\nGroup=Part\r\n");
  Running r(b);
  auto& f = *r.form;
  f.btnstartClick();
  core::Ttocnewfrm toc(f);
  ASSERT_EQ(toc.tv->topLevelItemCount(), 2);
  QTreeWidgetItem* intro = toc.tv->topLevelItem(0);
  QTreeWidgetItem* part = toc.tv->topLevelItem(1);
  EXPECT_EQ(intro->text(0), "Intro");
  ASSERT_EQ(intro->childCount(), 1);  // the grouped screen went under the screen's node
  EXPECT_EQ(intro->child(0)->text(0), "Two");
  EXPECT_EQ(part->text(0), "Part");
  EXPECT_EQ(part->childCount(), 2);
  EXPECT_TRUE(part->font(0).bold());

  // Double-clicking the locked screen with a wrong password leaves the table open.
  toc.tv->setCurrentItem(intro->child(0));
  r.dialogs.inputs = {QString("wrong")};
  toc.tvDblClick();
  EXPECT_EQ(toc.ChosenPage(), -1);
  toc.tv->setCurrentItem(part->child(1));
  toc.tvDblClick();
  EXPECT_EQ(toc.ChosenPage(), 3);

  // Through the button, as a reader does it.
  r.dialogs.onModal = [](QDialog& d) {
    auto& t = dynamic_cast<core::Ttocnewfrm&>(d);
    t.tv->setCurrentItem(t.tv->topLevelItem(1)->child(0));
    t.tvDblClick();
    return t.result();
  };
  f.btntocClick();
  EXPECT_EQ(f.CurrentPage, 1);
}

TEST(ScreenView, ClickOnAPageHotspotReplacesTheViewSafely) {
  Running r(FourScreens());
  auto& f = *r.form;
  f.btnstartClick();
  QPointer<core::TForm2> first = f.View();
  ASSERT_EQ(first->hotspots.size(), 3u);
  first->ieClick(QPoint(10, 10) + first->ie->PictureOffset());  // PAGE=B.JPG: names ignore case
  EXPECT_EQ(f.CurrentPage, 1);
  EXPECT_NE(f.View(), first.data());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());

  f.CurrentPage = 0;
  f.DisplayPage(0);
  const QPoint offset = f.View()->ie->PictureOffset();
  f.View()->ieClick(QPoint(120, 120) + offset);  // only the unknown PAGE= hotspot is there
  EXPECT_EQ(f.CurrentPage, 0);
  f.View()->ieClick(QPoint(600, 20) + offset);  // no hotspot
  EXPECT_EQ(f.CurrentPage, 0);
}

// The view fills the main form beside the button bar: no band beside the
// picture, no strip under the ticker.
TEST(ScreenView, FillsTheFormBesideTheButtonBar) {
  Running r(FourScreens());
  auto& f = *r.form;
  f.btnstartClick();
  core::TForm2& view = *f.View();
  EXPECT_EQ(view.geometry(), f.FormContainer1->rect());
  EXPECT_EQ(f.FormContainer1->width() + f.buttonpanel->width(), f.width());
  EXPECT_EQ(view.ticker->geometry().bottom(), f.height() - 1);
  EXPECT_EQ(view.ticker->width(), view.width());
  EXPECT_EQ(view.ie->height() + view.ticker->height(), view.height());
}

TEST(ScreenView, ADoubleClickRunsTheClickActionOnce) {
  BookBuilder b;
  b.Add("settings.dat", "BookTitle=Double\r\n")
      .Add("pageorder.dat", "a.jpg\r\nb.jpg\r\nc.jpg\r\n")
      .Add("a.jpg", Jpeg(Qt::white)).Add("b.jpg", Jpeg(Qt::red)).Add("c.jpg", Jpeg(Qt::green))
      .Add("a.act", "BEGINCLICK:PAGE=b.jpg:ENDCLICK\r\nRECT:0,0,100,100\r\n")
      .Add("b.act", "BEGINCLICK:PAGE=c.jpg:ENDCLICK\r\nRECT:0,0,100,100\r\n");
  Running r(b);
  auto& f = *r.form;
  f.btnstartClick();
  // A double click reaches the widget under the mouse as press, release,
  // double-click, release; the first release already turned the screen, so
  // the rest goes to the new screen's view.
  const QPointF at = QPoint(10, 10) + f.View()->ie->PictureOffset();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    auto* view = f.View()->ie;
    QMouseEvent e(type, at, view->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
  }
  EXPECT_EQ(f.CurrentPage, 1);
}

TEST(ScreenView, HoverRunsOverActionsOncePerEntry) {
  Running r(FourScreens());
  auto& f = *r.form;
  TextLog log;
  log.Attach(f);
  f.btnstartClick();
  auto* v = f.View();
  // Points on the picture, wherever the view places it.
  auto at = [v](int x, int y) { return QPoint(x, y) + v->ie->PictureOffset(); };
  v->ieMouseMove(at(10, 10));  // A
  v->ieMouseMove(at(20, 20));  // still A
  v->ieMouseMove(at(300, 300));  // B, straight from A
  v->ieMouseMove(at(10, 10));  // A again
  v->ieMouseMove(at(650, 10));  // nothing
  v->ieMouseMove(at(10, 10));  // A after leaving
  EXPECT_EQ(log.texts, (std::vector<std::string>{"over A", "over B", "over A", "over A"}));
  EXPECT_EQ(log.colours.front(), "YELLOW");
  // Only the hotspot under the pointer is in the active colour.
  auto& objects = v->ie->Objects();
  EXPECT_EQ(objects[0].penColor, QColor(0, 0, 255));
  EXPECT_EQ(objects[1].penColor, QColor(255, 0, 0));
  EXPECT_EQ(f.HoverLatch, 0);
}

TEST(ScreenView, OverlappingHotspotsTheFirstWins) {
  BookBuilder b;
  b.Add("settings.dat", "")
      .Add("a.kzv", Jpeg(Qt::white))
      .Add("a.act",
           "BEGINOVER:TEXT=first:ENDOVERBEGINCLICK:TEXT=click first:ENDCLICK\r\nRECT:0,0,200,200\r\n"
           "BEGINOVER:TEXT=second:ENDOVERBEGINCLICK:TEXT=click second:ENDCLICK\r\nRECT:100,100,200,200\r\n");
  Running r(b);
  TextLog log;
  log.Attach(*r.form);
  r.form->btnstartClick();
  QPoint off = r.form->View()->ie->PictureOffset();
  r.form->View()->ieMouseMove(off + QPoint(150, 150));
  r.form->View()->ieClick(off + QPoint(150, 150));
  r.form->View()->ieClick(off + QPoint(250, 250));
  EXPECT_EQ(log.texts, (std::vector<std::string>{"first", "click first", "click second"}));
}

TEST(ScreenView, MarkersByModeAndTheStartActionJump) {
  std::string once = "MODE:0:ENDMODE BEGINCLICK:TEXT=once\xE7RED:ENDCLICK";
  std::string every = "MODE:1:ENDMODE BEGINCLICK:TEXT=every:ENDCLICK";
  std::string broken = "MODE:x:ENDMODE BEGINCLICK:TEXT=never:ENDCLICK";
  BookBuilder b;
  b.Add("settings.dat", "")
      .Add("startaction.act", "BEGINCLICK:PAGE=c.jpg:ENDCLICK\r\n")
      .Add("pageorder.dat", "a.jpg\r\nb.jpg\r\nc.jpg\r\nd.jpg\r\n")
      .Add("a.jpg", Jpeg(Qt::white, once))
      .Add("b.jpg", Jpeg(Qt::white, every))
      .Add("c.jpg", Jpeg(Qt::white, broken))
      .Add("d.jpg", Jpeg(Qt::white, "NOT A MARKER BEGINCLICK:TEXT=plain:ENDCLICK"));
  Running r(b);
  auto& f = *r.form;
  TextLog log;
  log.Attach(f);
  auto settled = [&f] { return testsupport::WaitFor([&f] { return !f.AutomaticActionsPending(); }); };
  f.btnstartClick();
  // Nothing the screen starts by itself runs inside the display.
  EXPECT_EQ(f.CurrentPage, 0);
  EXPECT_TRUE(log.texts.empty());
  ASSERT_TRUE(settled());
  // The start action jumped to c; a's own marker still ran after it.
  EXPECT_EQ(f.CurrentPage, 2);
  EXPECT_EQ(log.texts, (std::vector<std::string>{"once"}));
  EXPECT_EQ(log.colours, (std::vector<std::string>{"RED"}));  // byte 0xE7 survived the picture
  for (auto move : {&core::TForm1::btnfirstClick,    // a again: mode 0 ran already
                    &core::TForm1::btnnextClick,     // b
                    &core::TForm1::btnprevClick,
                    &core::TForm1::btnnextClick,     // b again
                    &core::TForm1::btnlastClick}) {  // d: not a marker
    (f.*move)();
    ASSERT_TRUE(settled());
  }
  EXPECT_EQ(log.texts, (std::vector<std::string>{"once", "every", "every"}));
  EXPECT_TRUE(f.Config.StartAction.empty());
}

// Resident memory of this process in MB.
static double ResidentMb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
  return 0;
}

TEST(ScreenView, JumpsNoReaderMadeEndAtTheFirstScreenShownTwice) {
  // Pictures whose markers jump on every visit: a and b to each other, c to
  // itself, d on to a. The start action jumps to d.
  auto jump = [](const char* to) { return std::string("MODE:1:ENDMODE BEGINCLICK:PAGE=") + to + ":ENDCLICK"; };
  BookBuilder b;
  b.Add("settings.dat", "")
      .Add("pageorder.dat", "a.jpg\r\nb.jpg\r\nc.jpg\r\nd.jpg\r\ne.jpg\r\n")
      .Add("startaction.act", "BEGINCLICK:PAGE=d.jpg:ENDCLICK\r\n")
      .Add("a.jpg", Jpeg(Qt::white, jump("b.jpg")))
      .Add("b.jpg", Jpeg(Qt::red, jump("a.jpg")))
      .Add("c.jpg", Jpeg(Qt::green, jump("c.jpg")))
      .Add("d.jpg", Jpeg(Qt::blue, jump("a.jpg")))
      .Add("e.jpg", Jpeg(Qt::gray));
  Running r(b);
  auto& f = *r.form;
  std::vector<int> shown;
  f.audioButtons = [&] { shown.push_back(f.CurrentPage); };  // called once per screen shown
  auto settled = [&f] { return testsupport::WaitFor([&f] { return !f.AutomaticActionsPending(); }); };
  struct Case {
    void (core::TForm1::*move)();
    std::vector<int> shown;  // every screen shown after the reader's move
  };
  const Case cases[] = {
      // a (the reader's); the start action's d; a's own marker, run after the
      // start action, b (d was replaced before its marker came to run); b's
      // marker a again ends the chain, shown.
      {&core::TForm1::btnstartClick, {0, 3, 1, 0}},
      {&core::TForm1::btnnextClick, {1, 0, 1}},
      {&core::TForm1::btnnextClick, {2, 2}},  // c jumps to itself: shown twice, then still
      {&core::TForm1::btnnextClick, {3, 0, 1, 0}},
      {&core::TForm1::btnlastClick, {4}},
      {&core::TForm1::btnfirstClick, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    shown.clear();
    (f.*c.move)();
    ASSERT_TRUE(settled());
    EXPECT_EQ(shown, c.shown);
  }
  // The reader goes on through the cycle of a and b: every move comes back
  // once its chain has ended, and memory stays flat.
  for (int i = 0; i < 100; ++i) {
    // Outgoing views go as in the reader's event loop (deleted later;
    // outside a running loop only when asked).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.btnnextClick();
    ASSERT_TRUE(settled());
    ASSERT_EQ(f.CurrentPage, 1);
    f.btnprevClick();
    ASSERT_TRUE(settled());
    ASSERT_EQ(f.CurrentPage, 0);
  }
  EXPECT_LT(ResidentMb(), 150.0);
}

TEST(ScreenView, PrintShowsThePicturesPreviewWhichPrintsItWhole) {
  Running r(FourScreens());
  auto& f = *r.form;
  f.btnstartClick();
  f.btnnextClick();  // b: may be printed
  ASSERT_TRUE(f.btnprint->isEnabled());
  testsupport::TempDir out;
  const std::string pdf = out.File("page.pdf");
  QString title;
  r.dialogs.onModal = [&](QDialog& d) {
    title = d.windowTitle();
    auto* preview = qobject_cast<QPrintPreviewDialog*>(&d);
    if (!preview) return int(QDialog::Rejected);
    // What the preview's own print button does, into a file.
    QPrinter* printer = preview->printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(pdf));
    emit preview->paintRequested(printer);
    return int(QDialog::Accepted);
  };
  f.btnprintClick();
  EXPECT_EQ(title, "Print Preview");
  // One picture on the page, the screen's whole 700 x 524.
  const std::string list = out.File("images.txt");
  ASSERT_EQ(std::system(("pdfimages -list '" + pdf + "' > '" + list + "'").c_str()), 0);
  std::string text;
  base::ReadWholeFile(list, text);
  EXPECT_NE(text.find("  700   524 "), std::string::npos) << text;
}

TEST(ScreenView, TheNeighboursAndWhereTheHotspotsJumpArePreparedAhead) {
  BookBuilder b;
  b.Add("settings.dat", "")
      .Add("pageorder.dat", "a.jpg\r\nb.jpg\r\nc.jpg\r\nd.jpg\r\ne.jpg\r\nf.jpg\r\n")
      .Add("a.act",
           "BEGINCLICK:PAGE=D.JPG:ENDCLICK\r\nRECT:0,0,100,100\r\n"
           "BEGINOVER:PAGE=f.jpg:ENDOVER\r\nRECT:200,0,100,100\r\n"
           "BEGINCLICK:PAGE=nowhere.jpg:ENDCLICK\r\nRECT:0,200,100,100\r\n"
           "BEGINCLICK:PAGE=a.jpg:ENDCLICK\r\nRECT:200,200,100,100\r\n");
  const QColor colours[] = {Qt::white, Qt::red, Qt::green, Qt::blue, Qt::gray, Qt::yellow};
  for (int i = 0; i < 6; ++i) b.Add(std::string(1, char('a' + i)) + ".jpg", Jpeg(colours[i]));
  Running r(b);
  auto& f = *r.form;
  f.show();
  f.btnstartClick();
  // The next screen (there is no previous one), then the hotspots' targets
  // in their order: the screen itself and a missing one are no targets.
  EXPECT_EQ(f.PreparedScreens().Pages(), (std::vector<std::string>{"b.jpg", "d.jpg", "f.jpg"}));
  ASSERT_TRUE(testsupport::WaitFor([&] { return f.PreparedScreens().Ready("d.jpg"); }));
  // With the archive gone, only a screen prepared ahead can still be shown.
  const std::string book = f.ArchivePath, moved = book + ".moved";
  ASSERT_EQ(std::rename(book.c_str(), moved.c_str()), 0);
  QPoint off = f.View()->ie->PictureOffset();
  f.View()->ieClick(off + QPoint(50, 50));
  std::rename(moved.c_str(), book.c_str());
  EXPECT_EQ(f.CurrentPage, 3);
  const QColor shown = f.View()->Picture().pixelColor(10, 10);
  EXPECT_LT(std::abs(shown.blue() - 255) + shown.red() + shown.green(), 30) << shown.name().toStdString();
}

TEST(ScreenView, ScreensPreparedAheadStayWithinTheCachesBound) {
  BookBuilder b;
  b.Add("settings.dat", "").Add("pageorder.dat", "a.jpg\r\nb.jpg\r\nc.jpg\r\n");
  for (const char* page : {"a.jpg", "b.jpg", "c.jpg"}) b.Add(page, Jpeg(Qt::white));
  Running r(b);
  const QSize view(700, 524);
  const size_t screen = 700 * 524 * 4 + 64 * 1024;  // decoded, and more than the picture's member
  core::ScreenCache cache(2 * screen + screen / 2);
  cache.PrepareOnly(r.form->Book(), {"a.jpg", "b.jpg", "c.jpg"}, view);
  EXPECT_EQ(cache.Pages(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  // Another screen's list forgets the others, without waiting for them.
  cache.PrepareOnly(r.form->Book(), {"c.jpg"}, view);
  EXPECT_EQ(cache.Pages(), std::vector<std::string>{"c.jpg"});
  std::unique_ptr<core::PreparedScreen> c = cache.Take("c.jpg");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->shown.ok);
  EXPECT_EQ(cache.Take("a.jpg"), nullptr);
}

TEST(ScreenView, ProcessMarkerForms) {
  struct Case { std::string comment; int mode; std::string action; };
  const Case cases[] = {
      {"MODE:0:ENDMODE BEGINCLICK:PAGE=a:ENDCLICK", 0, "BEGINCLICK:PAGE=a:ENDCLICK"},
      {"MODE:12:ENDMODE x", 12, "x"},
      {"MODE:abc:ENDMODE x", -1, "x"},
      {"MODE:1:ENDMODE", -1, ""},  // no trailing blank
      {"hello", -1, ""},
      {"xxMODE:1:ENDMODE y", -1, "y"},  // the first five characters go, whatever they are
  };
  for (const auto& c : cases) {
    std::string action;
    int mode = 7;
    book::ProcessMarker(c.comment, action, mode);
    EXPECT_EQ(mode, c.mode) << c.comment;
    EXPECT_EQ(action, c.action) << c.comment;
  }
}

TEST(ScreenView, BackgroundFromTheBottomLeftPixelAndBadPictures) {
  BookBuilder b;
  b.Add("settings.dat", "")
      .Add("pageorder.dat", "a.jpg\r\nmissing.jpg\r\nbad.jpg\r\n")
      .Add("a.jpg", Jpeg(Qt::white, "", Qt::black))
      .Add("bad.jpg", "\xFF\xD8 not really a picture")
      .Add("bad.act", "BEGINCLICK:PAGE=a.jpg:ENDCLICK\r\nRECT:0,0,100,100\r\n");
  Running r(b);
  auto& f = *r.form;
  f.btnstartClick();
  QColor bg = f.View()->ie->Background();
  EXPECT_LT(bg.red() + bg.green() + bg.blue(), 30);
  f.btnnextClick();  // missing picture: an empty view, no crash
  EXPECT_EQ(f.CurrentPage, 1);
  EXPECT_FALSE(f.View()->ie->HasPicture());
  f.btnnextClick();  // undecodable: its hotspots still work
  EXPECT_EQ(f.View()->hotspots.size(), 1u);
  f.View()->ieClick(QPoint(10, 10));
  EXPECT_EQ(f.CurrentPage, 0);
}

// A picture long enough to be decrypted ahead of the decoding, whose bytes do
// not match the check the archive holds: nothing of it is shown, as with any
// picture the archive cannot give, and the reader can page on.
TEST(ScreenView, APictureFailingItsCheckIsNotShown) {
  QImage noise(700, 524, QImage::Format_RGB32);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, static_cast<QRgb>((x * 7919u + y * 104729u) * 2654435761u));
  QByteArray jpeg;
  QBuffer buf(&jpeg);
  buf.open(QIODevice::WriteOnly);
  noise.save(&buf, "JPG", 95);
  ASSERT_GT(jpeg.size(), 200000);
  BookBuilder b;
  b.Add("settings.dat", "")
      .Add("pageorder.dat", "a.jpg\r\nbig.jpg\r\n")
      .Add("a.jpg", Jpeg(Qt::white))
      .Add("big.jpg", std::string(jpeg.constData(), static_cast<size_t>(jpeg.size())));
  for (bool damaged : {false, true}) {
    Running r(b);
    auto& f = *r.form;
    f.PrefetchScreens = false;
    if (damaged) {
      // The CRC's low byte, in the directory and the local header.
      std::string zip;
      base::ReadWholeFile(r.dir.File("book.zip"), zip);
      const auto m = testsupport::FindMember(zip, "big.jpg");
      ASSERT_TRUE(m.found);
      zip[m.central + 16] = static_cast<char>(zip[m.central + 16] ^ 1);
      zip[m.local + 14] = static_cast<char>(zip[m.local + 14] ^ 1);
      base::WriteWholeFile(r.dir.File("book.zip"), zip);
    }
    f.btnstartClick();
    f.btnnextClick();
    ASSERT_EQ(f.CurrentPage, 1);
    EXPECT_EQ(f.View()->ie->HasPicture(), !damaged) << damaged;
    if (!damaged) {
      EXPECT_EQ(f.View()->Picture().size(), QSize(700, 524));
    }
    f.btnprevClick();
    EXPECT_TRUE(f.View()->ie->HasPicture());
  }
}
