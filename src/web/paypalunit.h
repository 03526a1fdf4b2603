// Tpaypalform, "Paypal Form": the payment service's buy-now page for
// "PAYPAL=" (the address from paymenturl.h), with its status line. Made per
// action, shown modally.
#pragma once

#include <string>

#include "web/browserbase.h"

class QLabel;
class QPushButton;

namespace web {

class Tpaypalform : public TBrowserBase {
  Q_OBJECT
 public:
  Tpaypalform(QWidget* parent, std::string dataFolder);
  void FormInit(const std::string& url, int pos);

  QPushButton *btnback, *btnfor, *btnstop, *btnreload, *btnexit;
  QLabel* Label1;

 protected:
  void OnCommandStateChange(int command, bool enable) override;
  void OnNavigateComplete(bool ok) override;
};

}  // namespace web
