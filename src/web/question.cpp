#include "web/question.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/dialogs.h"

namespace web {
namespace {
std::function<bool(const QString&)>& Asker() {
  static std::function<bool(const QString&)> asker;
  return asker;
}
}  // namespace

bool Ask(const QString& text) {
  if (Asker()) return Asker()(text);
  // The questions name parts of a page ("<HEAD>"): shown as they stand.
  QMessageBox box(QMessageBox::Question, platform::ApplicationTitle(), text, QMessageBox::Yes | QMessageBox::No,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Yes;
}

void SetAsker(std::function<bool(const QString&)> asker) { Asker() = std::move(asker); }

}  // namespace web
