// The engine's message and progress windows on Qt: a borderless, always-on-
// top yellow box with one line of text, and the same box with a caption
// whose bar row loses one bar per step.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "dbase/tzmsgwin.h"

namespace widgets {

class TzMsgWindow : public QWidget, public dbase::TTzMsg {
 public:
  explicit TzMsgWindow(QWidget* owner = nullptr);
  void ShowText(const std::string* text) override;
  QString Text() const { return text_; }

 private:
  QLabel* panel_;
  QString text_;
  QPointer<QWidget> activeForm_;  // the window to centre over, if any
};

class TzProgressWindow : public dbase::TTzProgress100 {
 public:
  TzProgressWindow(QWidget* owner, const std::string& caption);
  void Step() override;
  TzMsgWindow& Window() { return window_; }
  const dbase::ProgressBars& Bars() const { return bars_; }

 private:
  TzMsgWindow window_;
  dbase::ProgressBars bars_;
};

// Makes the windows for the dataset layer.
class QtMessageWindows : public dbase::MessageWindows {
 public:
  explicit QtMessageWindows(QWidget* owner = nullptr) : owner_(owner) {}
  std::unique_ptr<dbase::TTzMsg> CreateMessage() override;
  std::unique_ptr<dbase::TTzProgress100> CreateProgress(const std::string& caption) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace widgets
