// The web module as the program meets it on a real X server: the application
// made as the program makes it, then the first web window and the Flash
// preview loading the module. A program made otherwise crashes right here
// when the web engine starts after the application. The test links no web
// engine itself (that would start it with the application, as a linked
// program does): it finds the module's views by their class name.
//
// Everything the process writes to its standard error goes to a file the
// tests read (and is copied back to the real one at the end): what a reader's
// terminal would show.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLibrary>
#include <QOpenGLContext>
#include <QTextBrowser>
#include <QUrl>
#include <cstdio>

#include "base/strings.h"
#include "book/deadlines.h"
#include "book/settings.h"
#include "platform/companions.h"
#include "platform/dialogs.h"
#include "sample.h"
#include "support/loopback_http.h"
#include "support/qt/eventwait.h"
#include "ui/placement.h"

namespace {

// The standard error of the whole process, the web engine's own threads and
// child processes included.
class StderrCapture {
 public:
  StderrCapture() : path_(dir_.File("stderr.txt")) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    const QByteArray text = Text();
    if (!text.isEmpty()) std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
  }
  QByteArray Text() const {
    std::fflush(stderr);
    QFile f(QString::fromStdString(path_));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

 private:
  testsupport::TempDir dir_;
  std::string path_;
  int saved_ = -1;
};

StderrCapture* g_stderr = nullptr;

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
  // The application shares its OpenGL contexts from the start, as the web
  // engine loaded later needs.
  EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
  EXPECT_NE(QOpenGLContext::globalShareContext(), nullptr);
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
    // Ruffle plays the movie: the host page's title says so.
    played = testsupport::WaitFor([&] {
      QWidget* view = WebView(d);
      return view && view->property("title").toString() == "flash:4:1";
    });
    return int(QDialog::Rejected);
  };
  ClickOn(s, "media.jpg", "BEGINCLICK:FILEFLASH=");
  EXPECT_TRUE(played);
  EXPECT_TRUE(s.form->GoToPage(base::IndexOf(s.form->Config.PageNames, "page08.jpg")));

  // The reader's terminal shows none of the engine's set-up talk: no warning
  // that it was started the wrong way, no dump of its OpenGL set-up, no
  // complaint about WebGL on the Flash windows.
  const QByteArray said = g_stderr->Text();
  for (const char* noise : {"initialized from a plugin", "must be set before", "GL Type", "Init Parameters",
                            "blocklisted", "WebGL"})
    EXPECT_FALSE(said.contains(noise)) << noise << " in:\n" << said.toStdString();
}

// The module links the program's own shared libraries: a setting the program
// changes after the module has loaded is what a web window uses, and what
// the module's code changes is what the program reads. No value is handed
// over between the two.
TEST(WebModuleOnX, TheModuleAndTheProgramShareOneCopyOfEveryLayer) {
  samplebook::Sample s;
  s.form->show();
  s.form->btnstartClick();
  testsupport::LoopbackHttpServer server;
  server.SetPage("/cgi-bin/webscr", "<html><body>pay here</body></html>");
  const book::PayPalParam pay{"shop", "Book", "1", "9.99", "", "", ""};

  // The first payment window loads the module; the payment host changes only
  // afterwards, in the program.
  s.dialogs.onModal = [](QDialog&) { return int(QDialog::Rejected); };
  s.form->Targets.PayPalFormInit(pay, 4);
  book::Settings().paymentHost = server.Url("/");
  bool asked = false;
  s.dialogs.onModal = [&](QDialog& d) {
    d.show();
    asked = testsupport::WaitFor([&] {
      QWidget* view = WebView(d);
      if (!view) return false;
      const QUrl url = view->property("url").toUrl();
      const QString request = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded);
      return url.port() == server.Port() && server.Requests(request.toStdString()) >= 1;
    });
    return int(QDialog::Rejected);
  };
  s.form->Targets.PayPalFormInit(pay, 4);
  EXPECT_TRUE(asked);

  // What the module's code reaches under each of these names is the
  // program's: looked up from the module, a layer's function is the very
  // one the program calls, and its state is one.
  QLibrary module(platform::CompanionLibraryFolder() + "/libvantleweb.so");
  ASSERT_TRUE(module.load()) << module.errorString().toStdString();
  struct Case {
    const char* symbol;
    QFunctionPointer program;
  } cases[] = {
      {"_ZN4book8SettingsEv", reinterpret_cast<QFunctionPointer>(&book::Settings)},
      {"_ZN4book9DeadlinesEv", reinterpret_cast<QFunctionPointer>(&book::Deadlines)},
      {"_ZN8platform14CurrentDialogsEv", reinterpret_cast<QFunctionPointer>(&platform::CurrentDialogs)},
      {"_ZN2ui8WorkAreaEv", reinterpret_cast<QFunctionPointer>(&ui::WorkArea)},
  };
  for (const Case& c : cases) EXPECT_EQ(module.resolve(c.symbol), c.program) << c.symbol;
  auto moduleSettings = reinterpret_cast<book::EngineSettings& (*)()>(module.resolve("_ZN4book8SettingsEv"));
  ASSERT_NE(moduleSettings, nullptr);
  moduleSettings().internetAgent = "changed through the module";
  EXPECT_EQ(book::Settings().internetAgent, "changed through the module");
}

int main(int argc, char** argv) {
  StderrCapture capture;
  g_stderr = &capture;
  app::PrepareApplication();
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
