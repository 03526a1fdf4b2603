// The shared body of the text popups: a borderless 381 x 301 window with a
// coloured panel, a read-only text box and a Close button, centred over the
// main form, with the window effect as it appears and before it goes.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>

namespace popups {

class TextPanelForm : public QDialog {
  Q_OBJECT
 public:
  explicit TextPanelForm(QWidget* mainForm);

  // Every "|" becomes a line break. The text is bounded and a long unbroken
  // word wraps anywhere (ui/boundedtext.h).
  void SetText(const std::string& text);
  void SetColour(const std::string& colourWord);
  void SetPosition(int pos) { pos_ = pos; }

  QFrame* bgpanel = nullptr;
  QPlainTextEdit* memotext = nullptr;
  QPushButton* SpeedButton2 = nullptr;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  // Runs after the closing effect, before the window goes.
  virtual void AfterHideEffect() {}

 private:
  int pos_ = -1;
  bool closing_ = false;
};

}  // namespace popups
