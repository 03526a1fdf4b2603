/*
 * Fills the targets with functions that make or fetch a window, pass it the call's values through
 * FormInit, and show it. Windows that are used again live in shared holders that the functions
 * own; the others are local objects, gone when their modal run returns. FormInit comes before the
 * window is shown, so its size and page are already asked for when it appears.
 */
#include "web/wireweb.h"

#include <memory>

#include "book/config.h"
#include "book/settings.h"
#include "platform/dialogs.h"
#include "ui/keptwindow.h"
#include "web/exitupweb.h"
#include "web/formfiller.h"
#include "web/myscript.h"
#include "web/logic/paymenturl.h"
#include "web/paypalunit.h"
#include "web/vediviv.h"
#include "web/webint.h"
#include "web/websecret.h"

namespace web {

// The context is captured by value, so the functions do not depend on the caller's reference.
// Shared pointers let std::function be copied while every copy reaches the same holder.
void WireWeb(book::ActionTargets& t, const ui::WindowContext& context) {
  // The click's web window and the form filler are kept for the run.
  auto webint = std::make_shared<ui::KeptWindow<Twebintfrm>>(
      [context] { return new Twebintfrm(context.mainForm, context.DataFolder()); });
  auto filler = std::make_shared<ui::KeptWindow<Tformfillerfrm>>(
      [context] { return new Tformfillerfrm(context.mainForm, context.DataFolder()); });

  t.WebIntFormInit = [webint, context](bool kept, const book::WebIntParam& p) {
    if (kept) {
      Twebintfrm& w = webint->Get();
      w.FormInit(p.url, p.urlCaption, p.closeFlag, p.sizeFlag);
      w.show();
      w.raise();
      w.activateWindow();
      return;
    }
    // A local window: it lives until RunModal returns, and the kept window with its page is left
    // untouched.
    Twebintfrm w(context.mainForm, context.DataFolder());
    w.FormInit(p.url, p.urlCaption, p.closeFlag, p.sizeFlag);
    platform::CurrentDialogs().RunModal(w);
  };
  // The guided browser is kept too, but each click waits for it.
  auto guide = std::make_shared<ui::KeptWindow<Tguidemefrm>>([context] { return new Tguidemefrm(context); });
  t.GuideMeFormInit = [guide](const book::GuideMeParam& p) {
    Tguidemefrm& w = guide->Get();
    w.FormInit(p.url, p.picture, p.video, p.notes);
    platform::CurrentDialogs().RunModal(w);
  };
  t.WebSecretFormInit = [context](const book::SecretBrowserParam& p, int pos) {
    // Without a config there are no effects. The agent, too, is read at the call, so a setting
    // changed after the wiring still counts.
    const bool effects = context.config && context.config->TransitionEffects;
    Twebsecretfrm w(context.mainForm, context.DataFolder(), effects, book::Settings().internetAgent);
    w.FormInit(p.url, p.tickerFolder, p.filterMode, p.domains, p.screenMode, pos);
    platform::CurrentDialogs().RunModal(w);
  };
  t.FormFillerFormInit = [filler](const book::FormFillerParam& p) {
    Tformfillerfrm& w = filler->Get();
    w.FormInit(p.url, p.urlCaption, p.closeFlag, p.sections);
    w.show();
    w.raise();
    w.activateWindow();
  };
  t.ScriptFormInit = [context](const std::string& param, int pos) {
    Tmyscriptfrm w(context.mainForm, context, book::Settings().internetAgent);
    w.FormInit(param, pos);
    platform::CurrentDialogs().RunModal(w);
  };
  t.ExitUpWebFormInit = [context](const std::string& url, const std::string& page) {
    // No parent is given, unlike the other windows here, so this one does not belong to the main
    // window.
    Texitupwebfrm w(nullptr, context.DataFolder());
    w.FormInit(url, page);
    platform::CurrentDialogs().RunModal(w);
  };
  t.PayPalFormInit = [context](const book::PayPalParam& p, int pos) {
    Tpaypalform w(context.mainForm, context.DataFolder());
    w.FormInit(PaymentUrl(book::Settings().paymentHost, p), pos);
    platform::CurrentDialogs().RunModal(w);
  };
}

}  // namespace web
