// The web module as the program meets it on a real X server: the application
// made as the program makes it, then the first web window and the Flash
// preview loading the module. A program made otherwise crashes right here
// when the web engine starts after the application. The test links no web
// engine itself (that would start it with the application, as a linked
// program does): it finds the module's views by their class name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QUrl>
#include <filesystem>

#include "base/filenames.h"
#include "base/streams.h"
#include "core/Unit1.h"
#include "core/Unit2.h"
#include "main/wiring.h"
#include "platform/shell.h"
#include "support/bookbuilder.h"
#include "support/qt/eventwait.h"
#include "support/qt/recording_dialogs.h"

namespace fs = std::filesystem;

namespace {

QWidget* WebView(QObject& window) {
  for (QWidget* w : window.findChildren<QWidget*>())
    if (w->inherits("QWebEngineView")) return w;
  return nullptr;
}

struct Sample {
  testsupport::TempDir dir;
  testsupport::RecordingDialogs dialogs;
  std::unique_ptr<core::TForm1> form;
  Sample() {
    fs::copy_file(SAMPLE_BOOK, dir.File("book.zip"));
    base::WriteWholeFile(dir.File("vantle"), "stub");
    core::StartupEnvironment env;
    env.exePath = dir.File("vantle");
    env.appDataFolder = dir.File("appdata");
    env.screenWidth = 1280;
    env.isRunningFromCD = 0;
    form = std::make_unique<core::TForm1>(env);
    app::WireAll(*form);
    platform::SetShellOpener([](const QString&) { return true; });
    if (!form->FormCreate()) throw std::runtime_error("the sample book did not start");
  }
  ~Sample() { platform::SetShellOpener(nullptr); }
  void ClickOn(const std::string& page, const std::string& action) {
    ASSERT_TRUE(form->GoToPage(base::IndexOf(form->Config.PageNames, page)));
    core::TForm2* v = form->View();
    for (const auto& h : v->hotspots)
      if (h.action.find(action) != std::string::npos) {
        v->ieClick(v->ie->PictureOffset() + QPoint(h.left + h.width / 2, h.top + h.height / 2));
        return;
      }
    FAIL() << action << " not on " << page;
  }
};

}  // namespace

TEST(WebModuleOnX, TheFirstWebWindowAndTheFlashPreviewStartTheWebEngine) {
  Sample s;
  s.form->show();
  s.form->btnstartClick();
  s.ClickOn("webpages.jpg", "URLINT=");
  auto* webint = s.form->findChild<QDialog*>("webintfrm");
  ASSERT_NE(webint, nullptr);
  EXPECT_TRUE(testsupport::WaitFor([&] {
    QWidget* view = WebView(*webint);
    return view && view->property("url").toUrl().scheme() == "data";
  }, 30000));
  webint->close();

  bool played = false;
  s.dialogs.onModal = [&](QDialog& d) {
    d.show();
    // Ruffle's page, or an empty area without it: either way the engine runs.
    played = testsupport::WaitFor([&] { return WebView(d) != nullptr; }, 30000);
    testsupport::WaitFor([] { return false; }, 1500);
    return int(QDialog::Rejected);
  };
  s.ClickOn("media.jpg", "BEGINCLICK:FILEFLASH=");
  EXPECT_TRUE(played);
  EXPECT_TRUE(s.form->GoToPage(base::IndexOf(s.form->Config.PageNames, "page08.jpg")));
}

int main(int argc, char** argv) {
  app::PrepareApplication();
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
