/*
 * Builds the link dialog by hand at a fixed size and passes its result back through LinkEntered.
 * FormInit empties both the edit and LinkEntered, and only an accepted OK fills LinkEntered, so a
 * caller that reads it after the modal run gets an empty string for Cancel.
 */
#include "widgets/weblink.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "ui/keepabletext.h"
#include "ui/placement.h"

namespace widgets {

namespace {
constexpr int kWidth = 436;
constexpr int kHeight = 200;
}  // namespace

Tweblinkfrm::Tweblinkfrm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Weblink");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(kWidth, kHeight);
  bgpanel = new QFrame(this);
  bgpanel->setGeometry(0, 0, kWidth, kHeight);
  bgpanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  bgpanel->setLineWidth(4);
  bgpanel->setAutoFillBackground(true);
  Label1 = new QLabel("Enter a Weblink:", bgpanel);
  QFont bold("Arial");
  bold.setPixelSize(16);
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->setGeometry(14, 10, kWidth - 28, 22);
  lbltext = new QLabel(bgpanel);
  // Shows the action's text as it stands, so markup characters in it are not taken as rich text.
  lbltext->setTextFormat(Qt::PlainText);
  lbltext->setWordWrap(true);
  lbltext->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lbltext->setGeometry(14, 36, kWidth - 28, 48);
  Label2 = new QLabel("Note: Do NOT include the 'http://' portion of your link or site.", bgpanel);
  Label2->setWordWrap(true);
  Label2->setGeometry(14, 86, kWidth - 28, 32);
  edlink = new QLineEdit(bgpanel);
  edlink->setGeometry(14, 122, kWidth - 28, 24);
  SpeedButton2 = new QPushButton("Cancel", bgpanel);
  SpeedButton1 = new QPushButton("OK", bgpanel);
  // Both buttons are measured from the right edge, with a margin of 14 and a gap of 8: OK starts
  // at 436 - 14 - 75 = 347, Cancel at 347 - 8 - 75 = 264.
  SpeedButton2->setGeometry(kWidth - 14 - 75 - 8 - 75, kHeight - 40, 75, 25);
  SpeedButton1->setGeometry(kWidth - 14 - 75, kHeight - 40, 75, 25);
  // Enter in the edit acts as OK.
  SpeedButton1->setDefault(true);
  connect(SpeedButton2, &QPushButton::clicked, this, &QDialog::reject);
  connect(SpeedButton1, &QPushButton::clicked, this, &Tweblinkfrm::SpeedButton1Click);
}

void Tweblinkfrm::FormInit(int pos, const std::string& colour, const std::string& text, const std::string&) {
  ui::PlaceByCodeOr(*this, pos, ui::PlacementRule::Widget, QPoint(0, 0));
  ui::ApplyTheme(*bgpanel, colour);
  lbltext->setText(platform::ToQ(text));
  edlink->clear();
  LinkEntered.clear();
}

void Tweblinkfrm::SpeedButton1Click() {
  // Either refusal returns before accept, so the window stays open with the typed text and
  // LinkEntered stays empty.
  if (edlink->text().isEmpty()) {
    platform::InfoBox("Please enter your link or site.");
    return;
  }
  if (!ui::Keepable({edlink->text()}, ui::KeptIn::Ansi, "The web link")) return;
  LinkEntered = platform::FromQ(edlink->text());
  accept();
}

}  // namespace widgets
