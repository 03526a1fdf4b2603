// The FTP upload widget: the reader sends files to an FTP server of their
// own, either files the book provides (members named in a list member) or
// files the reader picks on disk. Server, user name and password can be
// saved in "ftpsettings.ini" (ftpsettings.h: the password itself goes into
// the desktop's secret store). The FTP work is FtpWork's (ftpwork.h) on the
// window's own TFtp client; this window turns clicks into its calls.
//
// The client pumps this window's events while it works, so the close box
// stays live: closing during an operation sets the client's abort flag and
// hides the window at once, and the operation's handler disconnects when the
// client has returned. The client is released only with the window, after
// the modal run has ended, so never while it is still working. While a
// folder is listed, Abort is live and stops the listing; the buttons that
// would start another operation are off.
//
// The remote list is a view over the listing's entries (RemoteListModel),
// so a folder of a million names shows without an item made per name.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "base/strings.h"
#include "platform/myftp/myftp.h"
#include "ui/windowcontext.h"
#include "zipftp/logic/ftpsettings.h"
#include "zipftp/logic/ftpwork.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;

namespace zipftp {

class Tftpwidgetfrm : public QDialog {
  Q_OBJECT
 public:
  // `store` keeps the password (not owned); nullptr: the desktop's store.
  explicit Tftpwidgetfrm(const ui::WindowContext& context, SecretStore* store = nullptr, QWidget* parent = nullptr);
  ~Tftpwidgetfrm() override;

  void FormInit(const std::string& parameter, int pos);
  // Sets the client's abort flag and disconnects it, at once or, while an
  // operation runs, once the client has returned. The window always closes.
  bool FormCloseQuery();
  void Status(const std::string& text);
  void GetDir();
  void SetToAllFiles(const base::StringList& list);
  void btnconnectClick();
  void btndisconnectClick();
  void btnuploadClick();
  // Stops the listing that runs; live only then.
  void btnabortClick();
  void btncloseClick() { close(); }
  void btnyourfilesClick();
  void btnaddfilesClick();
  void lblpart2Click();
  void lbfilesDblClick();
  void SpeedButton1Click();  // Save
  void SpeedButton2Click();  // Back
  void SpeedButton3Click();  // Select All
  void SpeedButton4Click();  // Select None
  void SpeedButton5Click();  // Invert Selection

  bool ListGiven() const { return listGiven_; }
  myftp::TFtp& Client() { return *ftp_; }
  std::string SettingsPath() const;

  QLineEdit* edserver = nullptr;
  QLineEdit* eduser = nullptr;
  QLineEdit* edpass = nullptr;
  QCheckBox* ckpassive = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QStackedWidget* pages = nullptr;
  QWidget* pmyftp = nullptr;
  QWidget* pfiles = nullptr;
  QLabel* lblmode = nullptr;
  QLabel* lblpart1 = nullptr;
  QLabel* lblpart2 = nullptr;
  QLabel* lblpart3 = nullptr;
  QListView* lbfiles = nullptr;
  // The remote list's rows, and the one selected (nullptr: none).
  const std::vector<RemoteEntry>& RemoteEntries() const;
  const RemoteEntry* CurrentEntry() const;
  // Selects the first row showing `shown` (UTF-8); false when there is none.
  bool SelectEntry(const std::string& shown);
  QListWidget* lbstatus = nullptr;
  QPushButton* btnconnect = nullptr;
  QPushButton* btnupload = nullptr;
  QPushButton* btnabort = nullptr;
  QPushButton* btndisconnect = nullptr;
  QPushButton* btnyourfiles = nullptr;
  QPushButton* btnclose = nullptr;
  QListWidget* lballfiles = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QPushButton* SpeedButton3 = nullptr;
  QPushButton* SpeedButton4 = nullptr;
  QPushButton* SpeedButton5 = nullptr;
  QPushButton* btnaddfiles = nullptr;

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void PlaceSentence();
  // Fills the remote list: picture 0 for a folder, 1 for a file.
  void ShowListing(std::vector<RemoteEntry> entries);
  void SetConnectedButtons(bool connected);
  // Runs a listing (alone or after a folder change) with Abort live.
  template <typename Work>
  auto Listing(Work&& work);
  // Counts running client operations; the window may close meanwhile.
  struct Busy;
  // After an operation: true when the window closed while it ran (the
  // client has been disconnected then).
  bool ClosedMeanwhile();

  ui::WindowContext context_;
  std::unique_ptr<SecretStore> ownStore_;
  SecretStore* store_;
  std::unique_ptr<myftp::TFtp> ftp_;
  class RemoteListModel;
  RemoteListModel* remote_ = nullptr;
  FtpWork work_;
  bool listGiven_ = false;
  int returnPage_ = 0;
  int pos_ = -1;
  int busy_ = 0;
  bool closing_ = false;
};

}  // namespace zipftp
