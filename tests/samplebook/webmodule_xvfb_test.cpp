// The web module as the program meets it on a real X server: the application
// made as the program makes it, then the first web window and the Flash
// preview loading the module. A program made otherwise crashes right here
// when the web engine starts after the application. The test links no web
// engine itself (that would start it with the application, as a linked
// program does): it finds the module's views by their class name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTextBrowser>
#include <QUrl>

#include "base/strings.h"
#include "sample.h"
#include "support/qt/eventwait.h"

namespace {

QWidget* WebView(QObject& window) {
  for (QWidget* w : window.findChildren<QWidget*>())
    if (w->inherits("QWebEngineView")) return w;
  return nullptr;
}

// Shows `page` and clicks its hotspot whose action holds `action`.
void ClickOn(samplebook::Sample& s, const std::string& page, const std::string& action) {
  ASSERT_TRUE(s.form->GoToPage(base::IndexOf(s.form->Config.PageNames, page)));
  ASSERT_TRUE(s.Click(action)) << action << " not on " << page;
}

}  // namespace

// True once the view shows some dark pixels: the page's text was drawn.
bool Painted(QWidget& view) {
  const QImage shot = view.grab().toImage();
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2)
      if (qGray(shot.pixel(x, y)) < 80) return true;
  return false;
}

TEST(WebModuleOnX, TheFirstWebWindowAndTheFlashPreviewStartTheWebEngine) {
  samplebook::Sample s;
  s.form->show();
  s.form->btnstartClick();
  // The program starts without the shared OpenGL context the web engine
  // needs: the module makes it when it loads.
  EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
  ClickOn(s, "webpages.jpg", "URLINT=");
  auto* webint = s.form->findChild<QDialog*>("webintfrm");
  ASSERT_NE(webint, nullptr);
  auto shown = [&] {
    QWidget* view = WebView(*webint);
    return view && view->property("url").toUrl().scheme() == "data" && Painted(*view);
  };
  EXPECT_TRUE(testsupport::WaitFor(shown));
  webint->close();
  // The kept window opens again and shows its page again (it was blanked).
  ClickOn(s, "webpages.jpg", "URLINT=");
  EXPECT_TRUE(webint->isVisible());
  EXPECT_TRUE(testsupport::WaitFor(shown));
  webint->close();

  // The guided browser: its page, and its notes from the book.
  bool guided = false;
  s.dialogs.onModal = [&](QDialog& d) {
    d.show();
    guided = testsupport::WaitFor([&] {
      QWidget* view = WebView(d);
      auto* notes = d.findChild<QTextBrowser*>("rv");
      return view && Painted(*view) && notes && !notes->toPlainText().isEmpty();
    });
    return int(QDialog::Rejected);
  };
  ClickOn(s, "webpages.jpg", "VEDIVIVBROWSER=");
  EXPECT_TRUE(guided);

  bool played = false;
  s.dialogs.onModal = [&](QDialog& d) {
    d.show();
    // Ruffle's page, or an empty area without it: either way the engine runs.
    played = testsupport::WaitFor([&] { return WebView(d) != nullptr; });
    // The engine runs the window a while: nothing may go wrong meanwhile.
    testsupport::RunEventsFor(1500);
    return int(QDialog::Rejected);
  };
  ClickOn(s, "media.jpg", "BEGINCLICK:FILEFLASH=");
  EXPECT_TRUE(played);
  EXPECT_TRUE(s.form->GoToPage(base::IndexOf(s.form->Config.PageNames, "page08.jpg")));
}

int main(int argc, char** argv) {
  app::PrepareApplication();
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
