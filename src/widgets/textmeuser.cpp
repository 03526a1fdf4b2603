/*
 * Asks the reader a question and writes the answer to a file in the data folder. FormInit cuts the
 * parameter into param_, from which the window's texts, the file path and the write mode are later
 * taken, so it must run before OK can work. OK checks the text, builds the complete new file in
 * memory, replaces the file and copies that content to the clipboard. Any failure before that
 * point leaves the window open.
 */
#include "widgets/textmeuser.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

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

constexpr int kWidth = 484;
constexpr int kHeight = 256;


}  // namespace

Ttextmeuserfrm::Ttextmeuserfrm(const std::string& dataFolder, QWidget* parent)
    : QDialog(parent), dataFolder_(dataFolder) {
  UseWidgetFrame(*this, "Add Text to File", QSize(kWidth, kHeight));
  bgpanel = DesignPanel(*this);
  lblask = new QLabel(bgpanel);
  lblask->setTextFormat(Qt::PlainText);
  lblask->setWordWrap(true);
  lblask->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblask->setGeometry(10, 8, kWidth - 20, 44);
  memo1 = new QPlainTextEdit(bgpanel);
  // The memo is 256 - 56 - 43 = 157 high and ends at 213, ten pixels above the buttons at 223.
  memo1->setGeometry(10, 56, kWidth - 20, kHeight - 56 - 43);
  memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SpeedButton2 = new QPushButton("Cancel", bgpanel);
  SpeedButton1 = new QPushButton("OK", bgpanel);
  SpeedButton2->setGeometry(kWidth - 10 - 75 - 8 - 75, kHeight - 33, 75, 25);
  SpeedButton1->setGeometry(kWidth - 10 - 75, kHeight - 33, 75, 25);
  connect(SpeedButton2, &QPushButton::clicked, this, &QDialog::reject);
  connect(SpeedButton1, &QPushButton::clicked, this, &Ttextmeuserfrm::SpeedButton1Click);
}

void Ttextmeuserfrm::FormInit(const std::string& param, int pos) {
  ui::PlaceByCodeOr(*this, pos, ui::PlacementRule::Widget, QPoint(0, 0));
  // Has to come before the lines below, which read the colour and the question from it.
  param_ = CutTextMeUser(param);
  ui::ApplyTheme(*bgpanel, param_.colour);
  lblask->setText(platform::ToQ(param_.question));
  memo1->clear();
}

std::string Ttextmeuserfrm::FilePath() const {
  // Folders in the author's file name are dropped, so the file lands directly in the data folder.
  // A refused name gives "", which OK reports as a failed write.
  auto bare = base::SafeBareName(base::ExtractFileName(param_.file));
  return bare ? base::JoinPath(dataFolder_, *bare) : std::string();
}

void Ttextmeuserfrm::SpeedButton1Click() {
  const std::string path = FilePath();
  const QString name = platform::ToQ(base::ExtractFileName(param_.file));
  // Asked before any file work; when the text is refused, the window stays as it is and nothing is
  // written.
  if (!ui::Keepable({memo1->toPlainText()}, ui::KeptIn::Ansi, ui::FileWhere(name))) return;
  const std::string answer = base::ReplaceAll(platform::FromQ(memo1->toPlainText()), "\n", "\r\n");
  // The file is replaced whole: what it held, plus the new lines when adding.
  std::string bytes;
  bool ok = !path.empty();
  // A failed read must stop the save: going on with empty bytes would replace the older answers by
  // the new one alone. When not adding, the old file is not read and its content is dropped.
  if (ok && param_.add && base::FileExists(path)) ok = ReadWidgetFile(path, bytes);
  if (ok) {
    // Adding the answer "x" with a before text "Q" switched on turns "old" into the three lines
    // "old", "Q" and "x".
    bytes += TextMeUserLines(param_, answer);
    ok = base::ReplaceWholeFile(path, bytes);
  }
  if (!ok) {
    // The window stays open with the reader's text.
    platform::ErrorBox("Unable to write to " + (path.empty() ? QString("the file") : platform::PathToQ(path)) + ".");
    return;
  }
  QGuiApplication::clipboard()->setText(platform::ToQ(base::ReplaceAll(bytes, "\r\n", "\n")));
  accept();
}

}  // namespace widgets
