/*
 * Shows the payment page in a dialog with its own row of browser buttons above the browser area of
 * TBrowserBase. The buttons call the base class, and its two callbacks come back here to switch
 * Back and Forward and to clear the status label. FormInit places the window and starts the first
 * load.
 */
#include "web/paypalunit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/placement.h"

namespace web {
namespace {
const char* const kWait = "Please wait, accessing Paypal Site...";
}

Tpaypalform::Tpaypalform(QWidget* parent, std::string dataFolder) : TBrowserBase(parent, std::move(dataFolder)) {
  setObjectName("paypalform");
  setWindowTitle("Paypal Form");
  auto* panel = new QWidget(this);
  panel->setFixedHeight(28);
  auto make = [panel](const char* name, const char* text) {
    auto* b = new QPushButton(text, panel);
    b->setObjectName(name);
    // In a dialog Qt makes push buttons react to Enter by default; this turns it off.
    b->setAutoDefault(false);
    return b;
  };
  btnback = make("btnback", "Back");
  btnfor = make("btnfor", "Forward");
  btnstop = make("btnstop", "Stop");
  btnreload = make("btnreload", "Reload");
  btnexit = make("btnexit", "Close");
  Label1 = new QLabel(panel);
  auto* bar = new QHBoxLayout(panel);
  bar->setContentsMargins(2, 1, 2, 1);
  for (QPushButton* b : {btnback, btnfor, btnstop, btnreload}) bar->addWidget(b);
  bar->addWidget(Label1, 1);
  bar->addWidget(btnexit);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(panel);
  column->addWidget(BrowserArea(), 1);
  // There is no history yet; OnCommandStateChange enables the two buttons later.
  btnback->setEnabled(false);
  btnfor->setEnabled(false);
  connect(btnback, &QPushButton::clicked, this, [this] {
    GoBack();
    Label1->setText(kWait);
  });
  connect(btnfor, &QPushButton::clicked, this, [this] {
    GoForward();
    Label1->setText(kWait);
  });
  connect(btnreload, &QPushButton::clicked, this, [this] {
    Reload();
    Label1->setText(kWait);
  });
  connect(btnstop, &QPushButton::clicked, this, [this] {
    StopLoading();
    // This text stays until another button replaces it or a navigation completes.
    Label1->setText("Site Access Stopped");
  });
  connect(btnexit, &QPushButton::clicked, this, [this] { close(); });
  setSizeGripEnabled(true);
  resize(734, 514);
  ui::MoveFrameTo(*this, QPoint(198, 114));
}

void Tpaypalform::FormInit(const std::string& url, int pos) {
  ui::PlaceByCode(*this, pos, ui::PlacementRule::Widget);
  // The text is set before the load starts, so a completion that arrives during Navigate still
  // clears it.
  Label1->setText(kWait);
  Navigate(url);
}

void Tpaypalform::OnCommandStateChange(int command, bool enable) {
  // Command 1 stands for Forward and 2 for Back; other numbers change nothing.
  if (command == 1) btnfor->setEnabled(enable);
  if (command == 2) btnback->setEnabled(enable);
}

// The argument is ignored, so the label is cleared whichever value it has.
void Tpaypalform::OnNavigateComplete(bool) { Label1->setText(QString()); }

}  // namespace web
