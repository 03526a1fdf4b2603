// The program entry: the application, the main form, the message loop.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <exception>

#include "core/Unit1.h"
#include "main/wiring.h"
#include "platform/dialogs.h"
#include "ui/programicon.h"

namespace {

// An error that escapes a handler is shown and the program goes on: ending it
// would lose the reader's work in other windows.
class Application : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      platform::ErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
      platform::ErrorBox("An unexpected error occurred.");
    }
    return false;
  }
};

// True when a sound server or a sound card can be reached.
bool HasSoundOutput() {
  namespace fs = std::filesystem;
  if (std::getenv("PULSE_SERVER")) return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR")) {
    if (fs::exists(fs::path(run) / "pulse" / "native") || fs::exists(fs::path(run) / "pipewire-0")) return true;
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/dev/snd", ec))
    if (e.path().filename().string().rfind("pcm", 0) == 0) return true;
  return false;
}

// Without a display Qt gives up with a long hint about reinstalling and an
// abort. The reader gets one line saying what is missing, and exit code 1.
[[noreturn]] void NoDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  if (platform && std::string(platform) != "xcb")
    std::fprintf(stderr, "vantle: the display platform \"%s\" could not start\n", platform);
  else if (display && *display)
    std::fprintf(stderr, "vantle: an X11 display is needed; none answers at DISPLAY=%s\n", display);
  else
    std::fprintf(stderr, "vantle: an X11 display is needed; DISPLAY is not set\n");
  std::_Exit(1);
}

void FatalBeforeTheApplication(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type == QtFatalMsg) NoDisplay();
}

}  // namespace

int main(int argc, char** argv) {
  // Window shapes and placement need X11; Wayland ignores both.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") != nullptr)
    qputenv("QT_QPA_PLATFORM", "xcb");
  // Without any sound output, playback still runs in real time into a silent
  // sink, so the end of a track and everything timed by it still come.
  if (!HasSoundOutput() && !qEnvironmentVariableIsSet("GST_PLUGIN_FEATURE_RANK"))
    qputenv("GST_PLUGIN_FEATURE_RANK", "fakeaudiosink:MAX");
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  if (platformName && std::string(platformName) == "xcb" && !std::getenv("DISPLAY")) NoDisplay();
  // Until the application stands, Qt's only fatal error is a missing
  // display; its warnings about it are replaced by our one line.
  app::PrepareApplication();
  QtMessageHandler previous = qInstallMessageHandler(FatalBeforeTheApplication);
  Application app(argc, argv);
  qInstallMessageHandler(previous);
  QApplication::setApplicationName("Vantle 2 Engine");
  QApplication::setWindowIcon(ui::ProgramIcon());

  core::TForm1 form(core::DefaultStartupEnvironment());
  app::WireAll(form);
  if (!form.FormCreate()) return 1;
  QObject::connect(&form, &core::TForm1::terminateRequested, &app, [] { QCoreApplication::exit(1); });
  form.show();
  return app.exec();
}
