#include "platform/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace platform {
namespace {

class QtDialogs : public Dialogs {
 public:
  void Message(BoxKind kind, const QString& caption, const QString& text) override {
    QMessageBox box;
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(kind == BoxKind::Error         ? QMessageBox::Critical
                : kind == BoxKind::Information ? QMessageBox::Information
                : kind == BoxKind::Warning     ? QMessageBox::Warning
                                               : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
  }
  bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) override {
    bool ok = false;
    QString r = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                      masked ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    if (ok) value = r;
    return ok;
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
