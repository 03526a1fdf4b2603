#include "platform/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>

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
    // A short text would make the box too narrow for its caption.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
      grid->addItem(new QSpacerItem(CaptionWidth(caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                    grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
  }
  bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) override {
    std::unique_ptr<QInputDialog> box = MakeInputBox(QApplication::activeWindow(), caption, prompt, masked);
    box->setTextValue(value);
    if (box->exec() != QDialog::Accepted) return false;
    value = box->textValue();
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

int CaptionWidth(const QString& caption) {
  // Title bars draw their caption in a bold face; the icon and the buttons
  // beside it take about as much as this room.
  QFont bold = QApplication::font();
  bold.setBold(true);
  constexpr int kTitleBarRoom = 120;
  return QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarRoom;
}

std::unique_ptr<QInputDialog> MakeInputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                           bool masked) {
  auto box = std::make_unique<QInputDialog>(parent);
  box->setWindowTitle(caption);
  box->setLabelText(prompt);
  box->setInputMode(QInputDialog::TextInput);
  box->setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
  // The box sizes itself to its layout: the room goes to the prompt's label.
  const int margins = 2 * box->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
  for (QLabel* label : box->findChildren<QLabel*>()) {
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(std::max(CaptionWidth(caption) - margins, label->sizeHint().width()));
  }
  return box;
}

Dialogs& CurrentDialogs() { return current ? *current : Real(); }
void SetDialogs(Dialogs* dialogs) { current = dialogs; }

const QString& ApplicationTitle() { return TitleStore(); }
void SetApplicationTitle(const QString& title) { TitleStore() = title; }

void ErrorBox(const QString& text) { CurrentDialogs().Message(BoxKind::Error, ApplicationTitle(), text); }
void InfoBox(const QString& text) { CurrentDialogs().Message(BoxKind::Information, ApplicationTitle(), text); }

}  // namespace platform
