/*
 * Takes a page of the reader's from download or disk to a modified copy. Both ways of choosing end
 * with the page's path in `edharddisk`, which tells the insert and preview steps which page is
 * meant. FormInit must come before inserting: until it has cut the action's parts they are empty,
 * and inserting stops with a message. The page text then passes in memory through the display,
 * head, body, after-body, onload and onunload steps and is written once at the end. Preview opens
 * that written copy.
 */
#include "web/myscript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include "base/cp1252.h"
#include "base/filenames.h"
#include "base/savefile.h"
#include "base/streams.h"
#include "platform/dialogs.h"
#include "platform/myftp/myftp.h"
#include "platform/qtext.h"
#include "platform/shell.h"
#include "ui/keepabletext.h"
#include "ui/placement.h"
#include "ui/waitcursor.h"
#include "web/htmledit.h"
#include "web/question.h"

namespace web {
namespace {

// A downloaded page bigger than this is not a page to edit by hand.
constexpr int64_t kMaxPageBytes = 16 << 20;

QLabel* Text(QWidget* parent, const char* text, bool bold = false) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}

}  // namespace

Tmyscriptfrm::Tmyscriptfrm(QWidget* parent, const ui::WindowContext& context, std::string agent)
    : QDialog(parent), context_(context), agent_(std::move(agent)) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowTitle("Script Generator");
  const std::string data = context_.DataFolder();
  const std::string program =
      base::NameWithoutExt(platform::PathFromQ(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
  // The folder is named after the running executable: "book.exe" gives "book_scripts" in the data
  // folder.
  scriptsFolder_ = base::JoinPath(data, program + "_scripts");
  sourceFolder_ = base::JoinPath(data, "Source Files");
  // Both folders are made up front because the download, the copy from disk and the insert step
  // write into them without creating them.
  QDir().mkpath(platform::PathToQ(scriptsFolder_));
  QDir().mkpath(platform::PathToQ(sourceFolder_));

  lbllocation = new QLabel(platform::PathToQ(scriptsFolder_), this);
  // Plain text keeps the label from reading characters of the path as markup.
  lbllocation->setTextFormat(Qt::PlainText);
  lbllocation->setWordWrap(true);
  eddownloaded = new QLineEdit(this);
  btndownload = new QPushButton("Download", this);
  edharddisk = new QLineEdit(this);
  edharddisk->setReadOnly(true);
  btnharddisk = new QPushButton("Browse", this);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setText("Insert Scripts");
  SpeedButton2 = new QToolButton(this);
  SpeedButton2->setText("Preview");
  SpeedButton3 = new QToolButton(this);
  SpeedButton3->setText("Close");
  memofiles = new QPlainTextEdit(this);
  memofiles->setReadOnly(true);

  auto* g = new QGridLayout(this);
  int r = 0;
  // Two lines of text that read as one sentence: wrapped as one.
  g->addWidget(Text(this, "Your original files will not be modified. Vantle will create a folder where it stores all "
                          "files it will modify."), r++, 0, 1, 2);
  g->addWidget(Text(this, "All modified files will be stored in this location:"), r++, 0, 1, 2);
  g->addWidget(lbllocation, r++, 0, 1, 2);
  g->addWidget(Text(this, "You can either download the web page or select the web page from your harddisk."), r++, 0, 1, 2);
  g->addWidget(Text(this, "Download the web page where we shall insert the scripts", true), r++, 0, 1, 2);
  g->addWidget(Text(this, "Please enter the complete url to this page below."), r++, 0, 1, 2);
  // `r` stays the same here and moves on with the button, which puts the field and its button in
  // one row.
  g->addWidget(eddownloaded, r, 0);
  g->addWidget(btndownload, r++, 1);
  g->addWidget(Text(this, "Select the web page where we shall insert the scripts from your harddisk", true), r++, 0, 1, 2);
  g->addWidget(edharddisk, r, 0);
  g->addWidget(btnharddisk, r++, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SpeedButton1);
  buttons->addWidget(SpeedButton2);
  buttons->addStretch(1);
  buttons->addWidget(SpeedButton3);
  g->addLayout(buttons, r++, 0, 1, 2);
  g->addWidget(Text(this, "The following files have been created:"), r++, 0, 1, 2);
  g->addWidget(memofiles, r++, 0, 1, 2);
  setFixedSize(491, 514);
  ui::MoveFrameTo(*this, QPoint(0, 0));

  connect(btndownload, &QPushButton::clicked, this, [this] { btndownloadClick(); });
  connect(btnharddisk, &QPushButton::clicked, this, [this] { btnharddiskClick(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(SpeedButton3, &QToolButton::clicked, this, [this] { close(); });

  // The default answer to the design-mode step. Any end of the editor other than Accepted becomes
  // an empty string, which InsertForDisplay takes as a cancel.
  EditForDisplay = [this](const std::string& pagePath) {
    Thtmleditfrm editor(this, context_.DataFolder());
    editor.FormInit(pagePath);
    if (platform::CurrentDialogs().RunModal(editor) != QDialog::Accepted) return std::string();
    return editor.Result();
  };
  ChooseFile = [this] {
    return QFileDialog::getOpenFileName(this, "Select web page to insert script...",
                                        QCoreApplication::applicationDirPath(),
                                        "All supported formats (*.htm *.html)");
  };
}

void Tmyscriptfrm::FormInit(const std::string& param, int pos) {
  parts_ = CutScriptParts(param);
  ui::PlaceByCode(*this, pos, ui::PlacementRule::Widget);
}

void Tmyscriptfrm::btndownloadClick() {
  // A character the book's code page lacks would become "?", which starts a
  // query and fetches another page.
  if (!ui::Keepable({eddownloaded->text()}, ui::KeptIn::Ansi, "The web address")) return;
  const std::string url = platform::FromQ(eddownloaded->text());
  if (std::string problem = DownloadUrlProblem(url); !problem.empty()) {
    platform::InfoBox(platform::ToQ(problem));
    return;
  }
  // The file name comes from the network: a bare name or nothing.
  auto name = base::SafeBareName(base::ExtractFileName(url));
  std::string target = name ? base::JoinPath(sourceFolder_, *name) : std::string();
  int64_t result = -1;
  // This must be looked up before the download, which may itself create the file. Afterwards a new
  // file could not be told from one that was already there.
  const bool existed = name && base::FileExists(target);
  if (name) {
    ui::WaitCursor wait;
    myftp::TFtp ftp(agent_);
    // The limit is 16 << 20, or 16,777,216 bytes.
    ftp.MaxDownloadBytes = kMaxPageBytes;
    // The download runs inside this click handler, so waiting events are handled from here to keep
    // the window responding.
    ftp.OnProcessMessages = [] { QCoreApplication::processEvents(); };
    result = ftp.HttpDownload(url, target);
  }
  if (result < 0) {
    // The client keeps a whole error page for its caller: it is no page to
    // edit. A page that was there before the download stays.
    if (name && !existed) std::remove(target.c_str());
    platform::InfoBox("Unable to download the requested web page!");
    return;
  }
  // The page becomes the selected one only after a successful download; a failure leaves the
  // earlier selection as it was.
  edharddisk->setText(platform::PathToQ(target));
  // The list names files made from the page selected before, so it starts again with the new one.
  memofiles->clear();
  platform::InfoBox("Web page downloaded and selected.");
}

void Tmyscriptfrm::btnharddiskClick() {
  const QString chosen = ChooseFile ? ChooseFile() : QString();
  if (chosen.isEmpty()) return;
  const QString copy = platform::PathToQ(sourceFolder_) + "/" + QFileInfo(chosen).fileName();
  // The reader may pick the very file that lies in the source folder. Removing the old copy would
  // then delete the picked file itself, so the same path, compared without letter case, skips both
  // steps.
  if (QFileInfo(chosen).absoluteFilePath().compare(QFileInfo(copy).absoluteFilePath(), Qt::CaseInsensitive) != 0) {
    // QFile::copy does not overwrite, so an older page of the same name has to go first.
    QFile::remove(copy);
    if (!QFile::copy(chosen, copy)) {
      platform::ErrorBox("Cannot copy \"" + chosen + "\".");
      return;
    }
  }
  edharddisk->setText(copy);
  memofiles->clear();
}

// The editor loads the page from its file and not from `page`, so the text it returns holds no
// change made in memory. This step therefore has to come first in the chain, or the earlier
// inserts would be lost. It never returns an empty optional: a cancelled edit skips the display
// part and the other parts still go in.
PageText Tmyscriptfrm::InsertForDisplay(const std::string& page) {
  if (parts_.display.empty()) return page;
  std::string edited = EditForDisplay ? EditForDisplay(platform::PathFromQ(edharddisk->text())) : std::string();
  if (edited.empty()) return page;
  return PlaceDisplay(edited, parts_.display);
}

void Tmyscriptfrm::SpeedButton1Click() {
  const std::string pagePath = platform::PathFromQ(edharddisk->text());
  if (pagePath.empty()) {
    platform::InfoBox("Please select or download the webpage you want to modify!");
    return;
  }
  // The path was stored when the page was chosen, and the file may have been moved or deleted
  // since.
  if (!base::FileExists(pagePath)) {
    platform::InfoBox("The file you have selected does not exist any longer!");
    return;
  }
  if (parts_.AllEmpty()) {
    platform::InfoBox("There is no modification prepared by the authoir of this Vantle Player!");
    return;
  }
  if (!parts_.scriptFile.empty()) {
    auto bare = base::SafeBareName(parts_.scriptFile);
    std::string target = bare ? base::JoinPath(scriptsFolder_, *bare) : std::string();
    // The name is tested first, so one that is not bare never reaches GetFromZip. Such a name and
    // a script that cannot be had both lead to the same question, and the reader may go on without
    // the script.
    if (bare && context_.GetFromZip(*bare, target)) {
      memofiles->appendPlainText(platform::PathToQ(target));
    } else if (!Ask("This modification requires an external script file, which can not be found.\r\n"
                         "Please contact the author of this Vantle Player.\r\n\r\n"
                         "Do you want to continue?")) {
      return;
    }
  }
  std::string page;
  if (!base::ReadWholeFile(pagePath, page)) {
    platform::InfoBox("The file you have selected does not exist any longer!");
    return;
  }
  const AskYesNo ask = [](const std::string& q) { return web::Ask(platform::ToQ(q)); };
  // Each step gets the text of the one before it. An empty optional means the reader answered No;
  // the tests then skip the remaining steps, and the return below leaves before the page is
  // written. A script file fetched above stays in its folder.
  PageText text = InsertForDisplay(page);
  if (text) text = InsertHead(*text, parts_.id, parts_.head, ask);
  if (text) text = InsertBody(*text, parts_.id, parts_.body, ask);
  if (text) text = InsertAfterBody(*text, parts_.id, parts_.afterBody, ask);
  if (text) text = InsertOnLoad(*text, parts_.onLoad, ask);
  if (text) text = InsertOnUnLoad(*text, parts_.onUnload, ask);
  if (!text) return;
  // The copy takes the page's file name but lies in the scripts folder. A second run reads the
  // selected page again and replaces this copy, so inserts do not pile up. The question about
  // scripts already inserted comes up only when the selected page holds them itself.
  const std::string out = base::JoinPath(scriptsFolder_, base::ExtractFileName(pagePath));
  if (!base::ReplaceWholeFile(out, *text)) {
    platform::ErrorBox("Cannot write \"" + platform::PathToQ(out) + "\".");
    return;
  }
  memofiles->appendPlainText(platform::PathToQ(out));
}

void Tmyscriptfrm::SpeedButton2Click() {
  const std::string pagePath = platform::PathFromQ(edharddisk->text());
  if (pagePath.empty()) {
    platform::InfoBox("Please select or download the webpage first!");
    return;
  }
  // The path is built by the same rule as in SpeedButton1Click, and the two must stay alike for
  // the preview to find the copy. Any file of that name in the folder will do, also one from an
  // earlier session.
  const std::string copy = base::JoinPath(scriptsFolder_, base::ExtractFileName(pagePath));
  if (!base::FileExists(copy)) {
    platform::InfoBox("Please insert the script(s) first before you preview the page!");
    return;
  }
  // The path goes out as a file URL, which also encodes characters such as spaces.
  platform::ShellOpen(QUrl::fromLocalFile(platform::PathToQ(copy)).toString());
}

}  // namespace web
