// The "Alter w/Search & Replace" prompt.
#include "core/altersr.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "base/cp1252.h"
#include "base/filenames.h"
#include "base/strings.h"
#include "ui/keepabletext.h"
#include "ui/placement.h"
#include "ui/promptwindows.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace core {
using namespace ::ui;

Taltersrform::Taltersrform(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Alter w/Search & Replace");
  setWindowFlags(kPromptWindowFlags);
  setFixedSize(497, 140);
  // A label shows "&" as it is; the doubled form belongs to buttons.
  auto* l1 = new QLabel("Select the file for Search & Replace", this);
  l1->setGeometry(10, 6, 300, 18);
  edpcfile = new QLineEdit(this);
  // Read-only, so a path can only come from Browse.
  edpcfile->setReadOnly(true);
  edpcfile->setGeometry(10, 26, 380, 24);
  SpeedButton1 = new QPushButton("Browse", this);
  SpeedButton1->setGeometry(400, 25, 87, 26);
  auto* l2 = new QLabel("OR enter the website url with the file:", this);
  l2->setGeometry(10, 56, 300, 18);
  edurl = new QLineEdit(this);
  edurl->setGeometry(10, 76, 477, 24);
  rbpc = new QRadioButton("Use PC File", this);
  rbpc->setGeometry(10, 108, 110, 24);
  rburl = new QRadioButton("Use Internet File", this);
  rburl->setGeometry(125, 108, 140, 24);
  SpeedButton2 = new QPushButton("OK", this);
  SpeedButton2->setGeometry(310, 107, 85, 26);
  SpeedButton5 = new QPushButton("Close", this);
  SpeedButton5->setGeometry(402, 107, 85, 26);
  connect(SpeedButton1, &QPushButton::clicked, this, &Taltersrform::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &Taltersrform::SpeedButton2Click);
  connect(SpeedButton5, &QPushButton::clicked, this, &Taltersrform::SpeedButton5Click);
  // textEdited fires for typing but not for clear() or setText(), so only the reader's own input
  // moves the choice to the Internet file.
  connect(edurl, &QLineEdit::textEdited, this, &Taltersrform::edurlChange);
  edpcfile->clear();
  edurl->clear();
  // The two radio buttons share a parent and are therefore exclusive: checking one unchecks the
  // other, and exactly one source is chosen from here on.
  rbpc->setChecked(true);
  result_.clear();
}

void Taltersrform::FormInit(int pos) { pos_ = pos; }

// Cancelling, or a dialog that returns no file, leaves the earlier path and the radio choice as
// they were. A picked file also selects "Use PC File", even if a URL was typed before.
void Taltersrform::SpeedButton1Click() {
  QFileDialog dialog(this, "Select the text file to load...", platform::PathToQ(startFolder_),
                     "All supported formats (*.txt *.htm *.html)");
  dialog.setObjectName("OpenDialog1");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (platform::CurrentDialogs().RunModal(dialog) != QDialog::Accepted) return;
  QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) return;
  edpcfile->setText(files.front());
  rbpc->setChecked(true);
}

std::string CheckAlterSearchUrl(const std::string& url) {
  if (!base::StartsWith(base::LowerCase(url), "http://"))
    return "The url you have entered is not a valid internet url!";
  std::string ext = base::LowerCase(base::ExtractFileExt(base::ReplaceAll(url, "/", "\\")));
  if (ext != ".htm" && ext != ".html" && ext != ".txt")
    return "The url you have entered is not valid.\nThe page you have entered must end with .txt, .htm or .html";
  return {};
}

// Each failed check returns with the window still open and result_ untouched, so the reader can
// correct the entry. Only the chosen source is checked: a bad URL left in its field does not block
// a PC file.
void Taltersrform::SpeedButton2Click() {
  if (rbpc->isChecked() && edpcfile->text().isEmpty()) {
    platform::InfoBox("Please select the file from your PC.");
    return;
  }
  if (rburl->isChecked() && edurl->text().isEmpty()) {
    platform::InfoBox("Please enter the website url to download the file.");
    return;
  }
  if (rburl->isChecked()) {
    // A character the book's code page lacks would become "?", which starts
    // a query and leads to another page.
    if (!ui::Keepable({edurl->text()}, ui::KeptIn::Ansi, "The web address")) return;
    std::string error = CheckAlterSearchUrl(platform::FromQ(edurl->text()));
    if (!error.empty()) {
      platform::ErrorBox(platform::ToQ(error));
      return;
    }
  }
  // A chosen file is a path for the operating system; a URL is book text.
  result_ = rbpc->isChecked() ? platform::PathFromQ(edpcfile->text()) : platform::FromQ(edurl->text());
  accept();
}

// result_ is assigned only just before accept(), so closing leaves it empty and the caller gets
// "".
void Taltersrform::SpeedButton5Click() { reject(); }

void Taltersrform::edurlChange() { rburl->setChecked(true); }

// The position is applied when the window is shown, so FormInit must have set pos_ by then;
// otherwise it is still -1.
void Taltersrform::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PlaceByCode(*this, pos_, PlacementRule::Popup);
}

// The start folder and position go in before the modal run. The dialog's return code is ignored,
// since an empty Result() already tells that nothing was accepted.
std::string AskAlterSearchSource(int pos, const std::string& startFolder) {
  Taltersrform window;
  window.SetStartFolder(startFolder);
  window.FormInit(pos);
  platform::CurrentDialogs().RunModal(window);
  return window.Result();
}

}  // namespace core
