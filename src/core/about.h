// The About box: the book's title, subtitle, version and copyright, its
// about banner and logo, and a few lines on the authoring tool.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace book {
struct TConfig;
}  // namespace book

namespace core {

class TForm1;

constexpr const char* kAboutHint = "Click here to find out about...!";

class Taboutfrm : public QDialog {
  Q_OBJECT
 public:
  Taboutfrm(const book::TConfig& config, QWidget* mainForm);

  void FormCreate();
  void SpeedButton1Click();  // OK
  void bannerClick();
  void Label3Click();

  QLabel* logo = nullptr;
  QLabel* banner = nullptr;
  QLabel* lbltitle = nullptr;
  QLabel* lblsubtitle = nullptr;
  QLabel* lblversion = nullptr;
  QLabel* lblcopyright = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QLabel* Label2 = nullptr;  // "This software was created with"
  QLabel* Label3 = nullptr;  // the tool's name, a link
  QLabel* Label4 = nullptr;  // the tool maker's copyright
  QLabel* Label5 = nullptr;  // a line about the tool

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const book::TConfig& config_;
  QWidget* mainForm_;
  bool bannerLinked_ = false;
};

// The site the credit link opens: the scheme and host of the maker's update page.
QString ToolMakerSite();

// The main form's About button: creates the box, runs it modally, frees it.
void btnaboutClick(TForm1& form);

}  // namespace core
