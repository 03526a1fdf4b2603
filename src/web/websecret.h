// Twebsecretfrm, "SecretPage Access": a page the book author wants shown
// inside the engine, for "SECRETBROWSER=". Its filter (webrules.h) can keep
// the reader on the start page or on a list of sites; it is asked before
// every navigation, redirects and new-window requests included. Along the
// bottom a ticker may scroll the first advertisement of a list fetched from
// the ticker folder. Made per action, shown modally.
#pragma once

#include <QTimer>
#include <string>

#include "book/adlist.h"
#include "web/browserbase.h"
#include "web/logic/webrules.h"

class QWidget;

namespace ui {
class TArtForm;
class TTicker;
}  // namespace ui

namespace web {

class Twebsecretfrm : public TBrowserBase {
  Q_OBJECT
 public:
  // `effects`: the book's "TransitionEffects".
  Twebsecretfrm(QWidget* parent, std::string dataFolder, bool effects, std::string agent);
  ~Twebsecretfrm() override;

  void FormInit(const std::string& url, const std::string& tickerFolder, const std::string& mode,
                const std::string& domains, const std::string& screen, int pos);

  QWidget* Panel1;
  ui::TTicker* ticker1;
  QTimer tickerdelaytimer;
  QTimer tickerstarttimer;
  ui::TArtForm* Art() const { return art_; }
  const book::AdState& Ads() const { return ads_; }

 protected:
  bool AllowNavigation(const QUrl& url) override;
  void showEvent(QShowEvent* event) override;
  void OnClose() override;

 private:
  NavigationFilter filter_;
  book::AdState ads_;
  std::string agent_;
  ui::TArtForm* art_ = nullptr;
};

}  // namespace web
