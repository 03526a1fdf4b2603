// The frame of the file actions' text prompts ("ADDTOFILEUSER=" and
// "SEARCHREPLACE="): a prompt above a memo for the reader's text, OK and
// Cancel at the bottom right, placed by the action's position code when
// shown. OK with an empty memo tells the reader and stays open; so it does
// when the memo holds a character the Windows-1252 file the text goes to
// cannot hold, naming it, with the text as typed. Otherwise it takes the
// memo's lines joined by CR LF as the result and closes. The result is empty
// unless OK closed the window.
#pragma once

#include <QDialog>
#include <QSize>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace core {

class TMemoPrompt : public QDialog {
  Q_OBJECT
 public:
  // The window's own sizes: the whole window, the prompt's height, the
  // memo's top and height, and the top of the buttons' row.
  struct Frame {
    QSize size;
    int promptHeight;
    int memoTop;
    int memoHeight;
    int buttonsTop;
  };

  void SpeedButton1Click();  // OK
  void SpeedButton2Click();  // Cancel

  const std::string& Result() const { return result_; }
  // The file the text goes to, as the book names it, for what OK tells the
  // reader.
  void WritesTo(const std::string& file) { file_ = file; }

  QWidget* bgpanel = nullptr;  // the whole client area, under the controls
  QLabel* Label1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;

 protected:
  TMemoPrompt(QWidget* parent, const QString& caption, const Frame& frame);
  // The prompt shown as plain text, the memo emptied, the position kept.
  void Prompt(const std::string& prompt, int pos);
  // What OK says when the memo is empty.
  virtual void TextMissing() = 0;
  void showEvent(QShowEvent* event) override;

 private:
  std::string result_;
  std::string file_;
  int pos_ = -1;
};

}  // namespace core
