#include "platform/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace platform {
namespace {

class QtDialogs : public Dialogs {
 public:
  void Message(BoxKind kind, const QString& caption, const QString& text) override {
    QMessageBox box;
    box.setWindowTitle(caption);
    // Texts carry names and words from books, files and servers: "<HEAD>"
    // is shown as it stands, never taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(kind == BoxKind::Error         ? QMessageBox::Critical
                : kind == BoxKind::Information ? QMessageBox::Information
                : kind == BoxKind::Warning     ? QMessageBox::Warning
                                               : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
  }
  bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) override {
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    box.setTextValue(value);
    if (box.exec() != QDialog::Accepted) return false;
    value = box.textValue();
    return true;
  }
  int RunModal(QDialog& dialog) override { return dialog.exec(); }
};

QtDialogs& Real() {
  static QtDialogs real;
  return real;
}

Dialogs* current = nullptr;

QString& TitleStore() {
  static QString title = "Vantle 2 Engine";
  return title;
}

}  // namespace

Dialogs& CurrentDialogs() { return current ? *current : Real(); }
void SetDialogs(Dialogs* dialogs) { current = dialogs; }

const QString& ApplicationTitle() { return TitleStore(); }
void SetApplicationTitle(const QString& title) { TitleStore() = title; }

void ErrorBox(const QString& text) { CurrentDialogs().Message(BoxKind::Error, ApplicationTitle(), text); }
void InfoBox(const QString& text) { CurrentDialogs().Message(BoxKind::Information, ApplicationTitle(), text); }

}  // namespace platform
