// The category chooser: asks for the category of a new record (an editable
// list of the tracker's categories) or, in date mode, for a date picked from
// the list or from the calendar. The caller reads Ok() and Text() after the
// window has closed; Cancel and the system menu leave Ok() false.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <string>
#include <vector>

namespace trackers {

class Tcatselfrm : public QDialog {
 public:
  explicit Tcatselfrm(QWidget* parent = nullptr);

  void InitCategoryChoice(const std::vector<std::string>& categories, const QWidget* caller);
  void InitChoiceWithMode(const std::vector<std::string>& categories, const QWidget* caller, const std::string& mode);
  void btnokClick();
  void SpeedButton2Click();
  void btndateClick();

  bool Ok() const { return ok_; }
  std::string Text() const;
  bool DateMode() const { return mode_ == "DATE"; }

  QLabel* Label1;
  QComboBox* catcombo;
  QPushButton* btnok;
  QPushButton* SpeedButton2;
  QToolButton* btndate;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The frame's size is known once the window is mapped: centre again.
  void showEvent(QShowEvent* e) override;

 private:
  void FormCreate();
  void CentreOverCaller();
  QPointer<const QWidget> caller_;
  std::string mode_;
  bool ok_ = false;
};

// The date text the chooser and the when tracker use: the system's short
// date format.
QString ShortDateText(const QDate& date);

}  // namespace trackers
