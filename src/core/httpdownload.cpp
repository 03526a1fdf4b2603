// The download action; see httpdownload.h.
#include "core/httpdownload.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "base/cp1252.h"
#include "base/filenames.h"
#include "base/savefile.h"
#include "base/streams.h"
#include "base/strings.h"
#include "core/downloadstatus.h"
#include "platform/myftp/myftp.h"
#include "book/settings.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace core {
using namespace ::book;

namespace {

// Re-enables the main form however the download ends.
struct FormDisabled {
  QWidget& form;
  explicit FormDisabled(QWidget& f) : form(f) { form.setEnabled(false); }
  ~FormDisabled() { form.setEnabled(true); }
};

bool SaysNotFound(std::string head) {
  size_t zero = head.find('\0');
  if (zero != std::string::npos) head.resize(zero);
  return base::LowerCase(head).find("404 not found") != std::string::npos;
}

}  // namespace

QString ChooseFolder(QWidget* parent, const QString& instruction) {
  QFileDialog dialog(parent, kFolderDialogCaption);
  dialog.setObjectName("JvBrowseForFolderDialog1");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The instruction goes above everything the dialog has: its grid moves
  // down a row.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    struct Placed {
      QLayoutItem* item;
      int row, column, rows, columns;
    };
    std::vector<Placed> items;
    while (grid->count() > 0) {
      Placed p{};
      grid->getItemPosition(0, &p.row, &p.column, &p.rows, &p.columns);
      p.item = grid->takeAt(0);
      items.push_back(p);
    }
    auto* label = new QLabel(QString(instruction).replace("\r\n", "\n"), &dialog);
    label->setObjectName("lblinstruction");
    label->setTextFormat(Qt::PlainText);
    grid->addWidget(label, 0, 0, 1, -1);
    for (const Placed& p : items) grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
    dialog.setMinimumWidth(std::max(platform::CaptionWidth(kFolderDialogCaption), label->sizeHint().width() + 24));
  }
  if (platform::CurrentDialogs().RunModal(dialog) != QDialog::Accepted) return {};
  QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.front();
}

void DownloadInto(QWidget& mainForm, const std::string& url, const std::string& folder) {
  auto status = std::make_unique<Tdownloadstatusfrm>(&mainForm);
  status->Forminit(url);
  status->show();
  status->repaint();
  QCoreApplication::processEvents();
  FormDisabled disabled(mainForm);
  // Made below; dropped (its temporary file with it) before any box shows.
  std::optional<base::FileSaver> saver;
  auto finish = [&](const char* text) {
    saver.reset();
    status.reset();
    mainForm.setEnabled(true);
    platform::InfoBox(text);
  };

  auto bare = base::SafeBareName(base::ExtractFileName(base::ReplaceAll(url, "/", "\\")));
  if (!bare) return finish("Unable to save file!");
  // Nothing half-done, and no error page, ever carries the file's name.
  std::string target = base::JoinPath(folder, *bare);
  saver.emplace(target);
  if (!saver->IsOpen()) return finish("Unable to save file!");

  myftp::TFtp client(Settings().internetAgent);
  Tdownloadstatusfrm* window = status.get();
  // Abort is read after every block and while the client waits for one, so
  // that it also ends a download whose server went quiet.
  client.OnProcessMessages = [&client, window] {
    QCoreApplication::processEvents();
    if (window->AbortRequested()) client.AbortTransfer();
  };
  client.OnHttpDownload = [&client, window](const std::string&, int64_t total) {
    window->Total(total);
    if (window->AbortRequested()) client.AbortTransfer();
  };
  std::string head;
  int64_t result = client.HttpDownloadInto(url, *saver, target, head);
  // A missing page is "not found" by its status or by its words; any other
  // error status means the site did not give the file.
  bool notFound = client.HttpStatus() == 404 || SaysNotFound(head);
  switch (result) {
    case myftp::kHttpSessionFailed: return finish("Unable to establish internet session!");
    case myftp::kHttpCreateFailed: return finish("Unable to save file!");
    case myftp::kHttpWriteFailed: return finish("Write error!");
    case myftp::kHttpAborted: return finish("Download aborted");
    case myftp::kHttpOpenFailed:
      return finish(notFound ? "File not found on web!"
                             : "Unable to access the target website to download the file!");
    case myftp::kHttpBrokeOff: return finish("Unable to access the target website to download the file!");
    default: break;
  }
  if (notFound) return finish("File not found on web!");
  if (!saver->Commit()) return finish("Unable to save file!");
  finish("Download complete.");
}

void ProcessHTTPDownload(QWidget& mainForm, const std::string& url) {
  QString folder = ChooseFolder(&mainForm, kChooseDownloadFolderText);
  if (folder.isEmpty()) return;
  DownloadInto(mainForm, url, platform::PathFromQ(folder));
}

}  // namespace core
