// Dialogs for tests: message boxes are recorded, input boxes and modal
// windows are answered by the test.
#pragma once

#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/dialogs.h"

namespace testsupport {

class RecordingDialogs : public platform::Dialogs {
 public:
  RecordingDialogs() { platform::SetDialogs(this); }
  ~RecordingDialogs() override { platform::SetDialogs(nullptr); }

  struct Box {
    platform::BoxKind kind;
    QString caption, text;
  };
  std::vector<Box> boxes;
  // Answers for input boxes in order; nullopt cancels. Empty queue cancels.
  std::deque<std::optional<QString>> inputs;
  std::vector<QString> prompts;
  // Called for every modal window; returns its result. Default: reject.
  std::function<int(QDialog&)> onModal;
  std::vector<QString> modalTitles;

  void Message(platform::BoxKind kind, const QString& caption, const QString& text) override {
    boxes.push_back({kind, caption, text});
  }
  bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool) override {
    prompts.push_back(caption + "|" + prompt);
    if (inputs.empty()) return false;
    auto a = inputs.front();
    inputs.pop_front();
    if (!a) return false;
    value = *a;
    return true;
  }
  int RunModal(QDialog& dialog) override {
    modalTitles.push_back(dialog.windowTitle());
    return onModal ? onModal(dialog) : QDialog::Rejected;
  }
  QString LastText() const { return boxes.empty() ? QString() : boxes.back().text; }
};

}  // namespace testsupport
