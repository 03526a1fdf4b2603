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
  return QMessageBox::question(QApplication::activeWindow(), platform::ApplicationTitle(), text,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void SetAsker(std::function<bool(const QString&)> asker) { Asker() = std::move(asker); }

}  // namespace web
