// Tformfillereditfrm: the small editor for one form-filler snippet.
#pragma once

#include <QDialog>
#include <QPoint>

class QPlainTextEdit;
class QToolButton;

namespace web {

class Tformfillereditfrm : public QDialog {
  Q_OBJECT
 public:
  // At most this many characters.
  static constexpr int kMaxLength = 200;

  explicit Tformfillereditfrm(QWidget* parent);
  // Caption, text (CR LF between lines), the clicked button's screen point.
  void FormInit(const QString& caption, const QString& text, QPoint point);
  // The memo's text with CR LF between lines.
  QString Text() const;

  QPlainTextEdit* Memo1;
  QToolButton* SpeedButton1;  // OK
  QToolButton* SpeedButton2;  // Cancel

 private:
  void SpeedButton1Click();
};

}  // namespace web
