/*
 * Keeps seven short texts in one file and copies any of them to the clipboard. Fields 0 to 4 are
 * single-line edits and 5 and 6 are memos, so the code that takes a field number subtracts 5 to
 * reach a memo. Texts and SetTexts convert between the widgets and a QuickForm, and the load and
 * save buttons pass that form through the parse and format functions. FormInit sets the labels,
 * empties the fields and then loads the file.
 */
#include "widgets/textclip.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "base/cutting.h"
#include "base/filenames.h"
#include "base/streams.h"
#include "base/strings.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "ui/keepabletext.h"
#include "ui/placement.h"
#include "widgets/widgetframe.h"

namespace widgets {

namespace {

constexpr int kWidth = 481;
constexpr int kHeight = 444;
// The name does not depend on the action's parameter: whatever the labels say, the texts come from
// the same file.
constexpr const char* kFileName = "quickform.txt";

// Qt's text boxes break lines with LF, while a QuickForm holds CR LF. These two convert at that
// border, so the widgets never get a stray CR and the form never a lone LF.
QString MemoToQ(const std::string& crlf) { return platform::ToQ(base::ReplaceAll(crlf, "\r\n", "\n")); }
std::string MemoFromQ(const QString& text) { return base::ReplaceAll(platform::FromQ(text), "\n", "\r\n"); }

}  // namespace

Ttextclipfrm::Ttextclipfrm(const std::string& dataFolder, QWidget* parent)
    : QDialog(parent), dataFolder_(dataFolder) {
  UseWidgetFrame(*this, "ClipBoard QuickForm", QSize(kWidth, kHeight));
  setModal(false);
  bgpanel = DesignPanel(*this);
  int y = 6;
  for (int i = 0; i < kQuickFields; ++i) {
    labels[i] = new QLabel(bgpanel);
    labels[i]->setTextFormat(Qt::PlainText);
    labels[i]->setGeometry(8, y, 380, 16);
    y += 17;
    // A label and its edit take 17 + 22 + 6 = 45, so five end at 6 + 225 = 231; two memos at 17 +
    // 62 + 6 = 85 bring that to 401, above the bottom buttons at 411.
    const int height = i < 5 ? 22 : 62;
    QWidget* field;
    if (i < 5) {
      edits[i] = new QLineEdit(bgpanel);
      edits[i]->setMaxLength(100);
      field = edits[i];
    } else {
      memos[i - 5] = new QPlainTextEdit(bgpanel);
      field = memos[i - 5];
    }
    field->setGeometry(8, y, 400, height);
    clips[i] = new QPushButton("Clip", bgpanel);
    clips[i]->setGeometry(416, y, 57, 22);
    // The field number is captured by value, since the loop variable is gone by the time a button
    // is clicked.
    connect(clips[i], &QPushButton::clicked, this, [this, i] { Clip(i); });
    y += height + 6;
  }
  btnsave = new QPushButton("Save Text", bgpanel);
  btnload = new QPushButton("Reload Text", bgpanel);
  SpeedButton1 = new QPushButton("Hide", bgpanel);
  btnsave->setGeometry(8, kHeight - 33, 100, 25);
  btnload->setGeometry(116, kHeight - 33, 100, 25);
  SpeedButton1->setGeometry(kWidth - 108, kHeight - 33, 100, 25);
  connect(btnsave, &QPushButton::clicked, this, &Ttextclipfrm::btnsaveClick);
  connect(btnload, &QPushButton::clicked, this, &Ttextclipfrm::btnloadClick);
  connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::hide);
}

void Ttextclipfrm::FormInit(const std::string& param, int pos) {
  ui::PlaceByCodeOr(*this, pos, ui::PlacementRule::Widget, QPoint(0, 0));
  std::string rest = param;
  // Seven cuts, one a label in array order, leave the colour word in the rest for ApplyTheme.
  for (QLabel* label : labels) label->setText(platform::ToQ(base::TakeField(rest)));
  ui::ApplyTheme(*bgpanel, rest);
  // Loading changes nothing when the file is missing, so the fields are emptied first.
  SetTexts({});
  btnloadClick();
}

std::string Ttextclipfrm::FilePath() const { return base::JoinPath(dataFolder_, kFileName); }

QuickForm Ttextclipfrm::Texts() const {
  QuickForm texts;
  for (int i = 0; i < 5; ++i) texts[i] = platform::FromQ(edits[i]->text());
  for (int i = 0; i < 2; ++i) texts[5 + i] = MemoFromQ(memos[i]->toPlainText());
  return texts;
}

void Ttextclipfrm::SetTexts(const QuickForm& texts) {
  for (int i = 0; i < 5; ++i) edits[i]->setText(platform::ToQ(texts[i]));
  for (int i = 0; i < 2; ++i) memos[i]->setPlainText(MemoToQ(texts[5 + i]));
}

void Ttextclipfrm::btnloadClick() {
  // No file yet is the normal state before the first save, so it is no error; only a file that
  // exists and cannot be read is reported.
  if (!base::FileExists(FilePath())) return;
  std::string bytes;
  if (!ReadWidgetFile(FilePath(), bytes)) {
    platform::ErrorBox("Unable to read " + platform::PathToQ(FilePath()) + ".");
    return;
  }
  SetTexts(ParseQuickForm(bytes));
}

void Ttextclipfrm::btnsaveClick() {
  // The memos' line breaks are stored as "ç": a "ç" of their own would come
  // back as one.
  const QString where = QString("The file ") + kFileName;
  QStringList lines, memoLines;
  for (QLineEdit* edit : edits) lines << edit->text();
  for (QPlainTextEdit* memo : memos) memoLines << memo->toPlainText();
  // Both groups are checked before anything is written, and a refusal leaves the file as it was.
  // The memos go separately because their kind also has to rule out the line mark.
  if (!ui::Keepable(lines, ui::KeptIn::Ansi, where) || !ui::Keepable(memoLines, ui::KeptIn::AnsiLineMarked, where))
    return;
  if (!base::ReplaceWholeFile(FilePath(), FormatQuickForm(Texts())))
    platform::ErrorBox("Unable to save the texts in " + platform::PathToQ(FilePath()) + ".");
}

void Ttextclipfrm::Clip(int field) {
  if (field < 0 || field >= kQuickFields) return;
  // Selecting the field's text, copying it and deselecting it again leaves
  // only the clipboard changed: the text goes there directly.
  QString text = field < 5 ? edits[field]->text() : memos[field - 5]->toPlainText();
  QGuiApplication::clipboard()->setText(text);
}

}  // namespace widgets
