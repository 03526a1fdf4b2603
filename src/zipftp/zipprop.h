// "Compression and Password": asked before an archive is created or opened.
// The reader picks the compression level (0 stores, 9 packs best) and may
// give a password; OK() says whether the reader pressed OK.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;
class QSlider;

namespace zipftp {

class Tzippropfrm : public QDialog {
  Q_OBJECT
 public:
  // `widget` is the ZIP widget the window centres over.
  explicit Tzippropfrm(QWidget* widget = nullptr);

  void SpeedButton1Click();  // OK
  void SpeedButton2Click();  // Cancel

  bool OK() const { return ok_; }
  // The width a window needs to show `title` whole in a frame's title bar.
  static int TitleBarWidth(const QString& title);
  int Level() const;
  std::string Password() const;

  QSlider* tbcompression = nullptr;
  QLineEdit* edpw = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* widget_;
  bool ok_ = false;
};

}  // namespace zipftp
