/*
 * Lets the reader type or pick a category, or in date mode pick a date, and holds the text for the
 * caller. The constructor lays out the controls; one of the two Init calls must then fill the list
 * and set the mode, because the date button, the combo's width and the messages depend on it. The
 * calendar puts its date into the combo, so Text() has one source in both modes.
 */
#include "trackers/catsel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <algorithm>

#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "trackers/catcal.h"
#include "ui/keepabletext.h"
#include "ui/placement.h"
#include "ui/promptwindows.h"

namespace trackers {
namespace {

// A small calendar sheet for the date button.
QIcon CalendarIcon() {
  QPixmap pm(18, 18);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(60, 60, 60));
  p.setBrush(Qt::white);
  p.drawRect(1, 2, 15, 14);
  p.fillRect(2, 3, 14, 4, QColor(200, 40, 40));
  p.setPen(QColor(90, 90, 90));
  for (int y = 9; y <= 14; y += 3)
    for (int x = 4; x <= 13; x += 3) p.drawPoint(x, y);
  return QIcon(pm);
}

constexpr int kDesignWidth = 287;

}  // namespace

QString ShortDateText(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

Tcatselfrm::Tcatselfrm(QWidget* parent) : QDialog(parent, ui::kPromptWindowFlags) {
  setWindowTitle("Category Selection");
  Label1 = new QLabel("Select or Enter the Category for the new Record", this);
  // The window is as wide as its label needs, and never narrower than its
  // design; the controls on the right keep their distance from its edge.
  const int width = std::max(kDesignWidth, Label1->sizeHint().width() + 16);
  // How far the controls on the right shift: a window 320 wide gives 33, so OK moves from x 124 to
  // 157.
  const int right = width - kDesignWidth;
  setFixedSize(width, 100);
  Label1->setGeometry(8, 8, width - 16, std::max(18, Label1->sizeHint().height()));
  catcombo = new QComboBox(this);
  catcombo->setObjectName("catcombo");
  catcombo->setEditable(true);
  catcombo->setInsertPolicy(QComboBox::NoInsert);
  catcombo->installEventFilter(this);
  // In an editable combo the typing goes to its line edit, so both need the filter; in date mode
  // the line edit is gone and the combo gets the keys itself.
  if (catcombo->lineEdit()) catcombo->lineEdit()->installEventFilter(this);
  btndate = new QToolButton(this);
  btndate->setObjectName("btndate");
  btndate->setIcon(CalendarIcon());
  btndate->setToolTip("Select a Date from the Calendar");
  btndate->setCursor(Qt::PointingHandCursor);
  btndate->setGeometry(255 + right, 32, 24, 24);
  btnok = new QPushButton("OK", this);
  btnok->setGeometry(124 + right, 66, 75, 25);
  SpeedButton2 = new QPushButton("Cancel", this);
  SpeedButton2->setCursor(Qt::PointingHandCursor);
  SpeedButton2->setGeometry(204 + right, 66, 75, 25);
  connect(btnok, &QPushButton::clicked, this, [this] { btnokClick(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(btndate, &QToolButton::clicked, this, [this] { btndateClick(); });
  catcombo->setGeometry(8, 32, width - 16, 24);
  FormCreate();
}

void Tcatselfrm::FormCreate() { ok_ = false; }

std::string Tcatselfrm::Text() const { return platform::FromQ(catcombo->currentText()); }

void Tcatselfrm::InitCategoryChoice(const std::vector<std::string>& categories, const QWidget* caller) {
  mode_.clear();
  catcombo->clear();
  for (const std::string& c : categories) catcombo->addItem(platform::ToQ(c));
  // Adding the first item to an empty combo selects it, so the selection is undone here and the
  // reader has to choose.
  catcombo->setCurrentIndex(-1);
  catcombo->setEditText(QString());
  caller_ = caller;
  CentreOverCaller();
  btndate->hide();
  // The combo ends where OK ends.
  catcombo->setGeometry(8, 32, btnok->geometry().right() - 8 + 1, 24);
}

void Tcatselfrm::InitChoiceWithMode(const std::vector<std::string>& categories, const QWidget* caller,
                                    const std::string& mode) {
  // This comes first because it clears mode_, hides the date button and sizes the combo for
  // category mode, all of which date mode then changes.
  InitCategoryChoice(categories, caller);
  mode_ = mode;
  if (DateMode()) {
    setWindowTitle("Select Date");
    Label1->setText("Select an Existing Date");
    // Without free typing, OK can only take a listed date or one the calendar added.
    catcombo->setEditable(false);
    catcombo->setCurrentIndex(-1);
    btndate->show();
    catcombo->setGeometry(8, 32, btndate->geometry().left() - 2 - 8, 24);
  }
}

void Tcatselfrm::CentreOverCaller() {
  // caller_ is a QPointer and turns null when the calling window is destroyed; the dialog is then
  // left where it is.
  if (!caller_) return;
  const QRect c = ui::FrameGeometry(*caller_);
  ui::PlaceFrame(*this, [c](QSize own) { return ui::CenterOver(c, own); });
}

void Tcatselfrm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  CentreOverCaller();
}

bool Tcatselfrm::eventFilter(QObject* watched, QEvent* event) {
  // Enter and Escape typed in the combo neither close the window nor pick.
  if (event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void Tcatselfrm::btnokClick() {
  if (catcombo->currentText().isEmpty()) {
    platform::InfoBox(DateMode() ? "Please select or enter the date!" : "Please select or enter the category!");
    return;
  }
  // The category goes into the tracker's table.
  if (!ui::Keepable({catcombo->currentText()}, ui::KeptIn::OemTable, "The tracker's table")) return;
  ok_ = true;
  accept();
}

void Tcatselfrm::SpeedButton2Click() { reject(); }

void Tcatselfrm::btndateClick() {
  Tcatcalfrm cal(this);
  QPoint at = btndate->mapToGlobal(QPoint(0, 0));
  // The calendar's right side meets the button's left side, with their tops level.
  cal.move(at.x() - cal.width(), at.y());
  platform::CurrentDialogs().RunModal(cal);
  if (!cal.Ok()) return;
  QString text = ShortDateText(cal.Date());
  int found = -1;
  // A date already listed is reused, ignoring case, rather than added twice; a new one has to
  // become an item, since a combo without typing can only show its own entries.
  for (int i = 0; i < catcombo->count(); ++i)
    if (catcombo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
      found = i;
      break;
    }
  if (found < 0) {
    catcombo->addItem(text);
    found = catcombo->count() - 1;
  }
  catcombo->setCurrentIndex(found);
}

}  // namespace trackers
