#include "main/wiring.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QtGlobal>

#include "core/Unit1.h"
#include "core/bookaudio.h"
#include "core/coreactions.h"
#include "core/tickerfeed.h"
#include "main/webmodule.h"
#include "media/wiremedia.h"
#include "popups/wiredocs.h"
#include "popups/wirepopups.h"
#include "widgets/wirewidgets.h"
#include "trackers/wiretrackers.h"
#include "zipftp/wirezipftp.h"
#include "sheet/window/wiresheet.h"
#include "platform/base/system.h"

namespace app {

void PrepareApplication() {
  // The web engine, loaded later with the web module, draws through OpenGL
  // contexts shared with the application's; Qt makes the shared one with the
  // application only when asked before, as here.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // It also reports its OpenGL set-up on every start, twenty lines a reader
  // has no use for (QT_LOGGING_RULES can still ask for them).
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  // Compiled shaders are not kept on disk: Qt would keep them in the cache
  // folder, and Mesa in the home folder of the user account (whatever HOME
  // says), both outside the data and temporary folders.
  QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
  if (!qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE")) qputenv("MESA_SHADER_CACHE_DISABLE", "true");
  // The web engine's sandbox refuses to start under root, and the Flash and
  // web windows would stay empty; a reader who runs the engine as root has
  // given up that protection already.
  if (platform::RunsAsSuperUser() && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Its browser core logs its own troubles to the terminal (a graphics
  // command buffer that fails and is made again when a web window opens, and
  // the like), which a reader can do nothing about; only its fatal errors
  // are kept. QTWEBENGINE_CHROMIUM_FLAGS set by the caller still decides.
  if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--log-level=3");
  // The kept web profile is made with XDG_DATA_HOME pointed elsewhere for a
  // moment, while the engine's threads already read the environment. When
  // the variable exists from the start, that change replaces one entry in
  // place; adding it then would move the whole environment under a reading
  // thread. Empty means the usual folder to Qt and to every reader of it.
  if (!qEnvironmentVariableIsSet("XDG_DATA_HOME")) qputenv("XDG_DATA_HOME", "");
}

void WireAll(core::TForm1& form) {
  // The core's own parts reach the form itself.
  core::WireTickerFeed(form);
  core::WireCoreActions(form);
  core::WireBookAudio(form);
  // Window modules see only the targets and the context: one line each.
  const ui::WindowContext context = form.Context();
  popups::WirePopups(form.Targets, context);
  widgets::WireWidgets(form.Targets, context);
  trackers::WireTrackers(form.Targets, context, [&form] { return form.TablePaths; });
  zipftp::WireZipFtp(form.Targets, context);
  media::WireMedia(form.Targets, context);
  sheetwindow::WireSheet(form.Targets, context);
  popups::WireDocs(form.Targets, context);
  WireWebOnDemand(form.Targets, context);
}

}  // namespace app
