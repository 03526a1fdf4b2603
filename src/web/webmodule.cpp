#include "web/webmodule.h"

#include <QCoreApplication>
#include <QLibrary>
#include <memory>

#include "platform/dialogs.h"
#include "platform/shell.h"
#include "ui/placement.h"

namespace web {
namespace {

// The module's targets, wired the first time any of them is called; null
// when the module cannot be loaded (the reader is told once).
struct Loaded {
  bool tried = false;
  std::unique_ptr<book::ActionTargets> targets;
};

book::ActionTargets* Load(Loaded& loaded, const ui::WindowContext& context) {
  if (loaded.tried) return loaded.targets.get();
  loaded.tried = true;
  const QString name = QStringLiteral("libvantleweb.so");
  // Beside the executable; a test program of the build tree finds the
  // build's own module.
  QStringList places{QCoreApplication::applicationDirPath() + "/" + name};
#ifdef VANTLE_WEB_MODULE_DIR
  places << QStringLiteral(VANTLE_WEB_MODULE_DIR "/") + name;
#endif
  QString problem;
  for (const QString& path : places) {
    QLibrary library(path);
    // The module stays for the run: its windows' code lives there.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    auto entry = reinterpret_cast<WebModuleEntry>(library.resolve(kWebModuleEntry));
    if (!entry) {
      if (problem.isEmpty()) problem = library.errorString();
      continue;
    }
    loaded.targets = std::make_unique<book::ActionTargets>();
    entry(*loaded.targets, context,
          WebModuleHooks{book::Settings(), platform::ApplicationTitle(), &platform::CurrentDialogs,
                         &platform::ShellOpen, &ui::WorkArea});
    return loaded.targets.get();
  }
  platform::ErrorBox("The web windows cannot be opened: " + problem);
  return nullptr;
}

}  // namespace

void WireWebOnDemand(book::ActionTargets& t, const ui::WindowContext& context) {
  auto loaded = std::make_shared<Loaded>();
  auto module = [loaded, context]() { return Load(*loaded, context); };
  t.WebIntFormInit = [module](bool kept, const book::WebIntParam& p) {
    if (auto* m = module(); m && m->WebIntFormInit) m->WebIntFormInit(kept, p);
  };
  t.GuideMeFormInit = [module](const book::GuideMeParam& p) {
    if (auto* m = module(); m && m->GuideMeFormInit) m->GuideMeFormInit(p);
  };
  t.WebSecretFormInit = [module](const book::SecretBrowserParam& p, int pos) {
    if (auto* m = module(); m && m->WebSecretFormInit) m->WebSecretFormInit(p, pos);
  };
  t.FormFillerFormInit = [module](const book::FormFillerParam& p) {
    if (auto* m = module(); m && m->FormFillerFormInit) m->FormFillerFormInit(p);
  };
  t.ScriptFormInit = [module](const std::string& param, int pos) {
    if (auto* m = module(); m && m->ScriptFormInit) m->ScriptFormInit(param, pos);
  };
  t.PayPalFormInit = [module](const book::PayPalParam& p, int pos) {
    if (auto* m = module(); m && m->PayPalFormInit) m->PayPalFormInit(p, pos);
  };
  t.ExitUpWebFormInit = [module](const std::string& url, const std::string& page) {
    if (auto* m = module(); m && m->ExitUpWebFormInit) m->ExitUpWebFormInit(url, page);
  };
  // The Flash windows play in a web view too.
  t.PreviewForminit = [module](const std::string& param, int pos) {
    if (auto* m = module(); m && m->PreviewForminit) m->PreviewForminit(param, pos);
  };
  t.FlashFormInit = [module](const std::string& path, int pos) {
    if (auto* m = module(); m && m->FlashFormInit) m->FlashFormInit(path, pos);
  };
}

}  // namespace web
