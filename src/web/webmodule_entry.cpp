// The entry of the web module (see webmodule.h).
#include <QOpenGLContext>

#include "book/settings.h"
#include "media/wireflash.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "ui/placement.h"
#include "web/webmodule.h"
#include "web/wireweb.h"

// Qt WebEngine's own set-up: it makes the OpenGL context the engine's views
// share and marks the application as sharing contexts. The library runs it
// by itself only when it is loaded before the application is made; loaded
// later, as this module is, its views would find no shared context and the
// first one would crash the program. The library exports it, but its public
// headers do not declare it: a Qt without it fails to load the module (it is
// loaded with every symbol resolved), and the reader is told the web windows
// cannot be opened. Loading the module, Qt warns on stderr that the engine
// was not set up before the application; this is where it is.
namespace QtWebEngineCore {
void initialize();
}

namespace {

// The module's dialog seam goes to the program's, whichever is installed
// there when a window asks.
class ProgramDialogs : public platform::Dialogs {
 public:
  explicit ProgramDialogs(platform::Dialogs& (*current)()) : current_(current) {}
  void Message(platform::BoxKind kind, const QString& caption, const QString& text) override {
    current_().Message(kind, caption, text);
  }
  bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) override {
    return current_().InputQuery(caption, prompt, value, masked);
  }
  int RunModal(QDialog& dialog) override { return current_().RunModal(dialog); }

 private:
  platform::Dialogs& (*current_)();
};

}  // namespace

extern "C" Q_DECL_EXPORT void VantleWireWebModule(book::ActionTargets& t, const ui::WindowContext& context,
                                                  const web::WebModuleHooks& hooks) {
  // Before any view exists: the context costs the program only once the
  // reader opens a web or Flash window, not at start-up.
  if (!QOpenGLContext::globalShareContext()) QtWebEngineCore::initialize();
  book::Settings() = hooks.settings;
  platform::SetApplicationTitle(hooks.applicationTitle);
  static ProgramDialogs dialogs(hooks.dialogs);
  platform::SetDialogs(&dialogs);
  platform::SetShellOpener(hooks.shellOpen);
  ui::SetWorkAreaProvider(hooks.workArea);
  web::WireWeb(t, context);
  media::WireFlash(t, context);
}
