// The ZIP widget: a small manager for the reader's own ZIP archives. New or
// Open (each asks the level and an optional password in Tzippropfrm), add a
// folder with its tree or single files, delete the selected entries, and the
// list of entries. The archive work is ZipWork's (zipwork.h); this window
// turns clicks into its calls and shows the results.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "zipftp/logic/zipwork.h"

class QStatusBar;
class QToolButton;
class QTreeWidget;

namespace zipftp {

class Tzipwidgetfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tzipwidgetfrm(QWidget* parent = nullptr);

  // The caption is the action's parameter; codes 0 to 8 place the window.
  void FormInit(const std::string& caption, int pos);
  void btnnewClick();
  void CreateArchive(const std::string& path, int level, const std::string& password);
  void btnopenClick();
  void btnaddfolderClick();
  void btnaddfilesClick();
  void btndeleteClick();
  void DisplayZip();
  void btncloseClick() { close(); }

  bool ArchiveOpen() const { return zip_.IsOpen(); }
  const std::string& ArchivePath() const { return path_; }
  // The "Modified" text of an entry.
  static QString ModifiedText(uint16_t dosDate, uint16_t dosTime);

  QToolButton* btnnew = nullptr;
  QToolButton* btnopen = nullptr;
  QToolButton* btnaddfolder = nullptr;
  QToolButton* btnaddfiles = nullptr;
  QToolButton* btndelete = nullptr;
  QToolButton* btnclose = nullptr;
  QTreeWidget* lvzip = nullptr;
  QStatusBar* StatusBar1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CloseArchive();
  // Asks Tzippropfrm; false when the reader did not press OK.
  bool AskProperties(int& level, std::string& password);
  bool ArchiveNeeded();

  ZipWork zip_;
  std::string path_;
  std::vector<ZipRow> rows_;
  int pos_ = -1;
};

}  // namespace zipftp
