#include "main/webmodule.h"

#include <QCoreApplication>
#include <QLibrary>
#include <memory>

#include "platform/companions.h"
#include "platform/dialogs.h"

namespace app {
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
  // Views made without a shared context would end the program at their
  // first frame.
  if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
    platform::ErrorBox("The web windows cannot be opened: the application does not share OpenGL contexts.");
    return nullptr;
  }
  QLibrary library(platform::CompanionLibraryFolder() + "/libvantleweb.so");
  // The module stays for the run: its windows' code lives there.
  library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  auto entry = reinterpret_cast<WebModuleEntry>(library.resolve(kWebModuleEntry));
  if (!entry) {
    platform::ErrorBox("The web windows cannot be opened: " + library.errorString());
    return nullptr;
  }
  loaded.targets = std::make_unique<book::ActionTargets>();
  entry(*loaded.targets, context);
  return loaded.targets.get();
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

}  // namespace app
