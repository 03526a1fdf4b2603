// The tracker window, written once: a tree of categories and records, the
// edits of one record, its notes and picture, navigation, Find and Find
// next, copy buttons, Add New, Save and Delete. What differs between the
// five trackers comes from their TrackerKind; the five classes at the end
// only name the window and its extra buttons.
//
// State of a window (kept while it lives, also while it is hidden):
//   current category  "" = none: Save does nothing
//   current record    -1 = none: Save appends; else Save replaces that record
//   search text, index of the last match in tree order (-1 = none)
// A click on a record node sets both; Add New sets the category and -1.
//
// The table is opened and closed by every operation (trackertable.h).
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "trackers/trackerkinds.h"
#include "trackers/trackertable.h"

namespace trackers {

// The 75 x 75 picture view: white, the picture scaled to fit.
class PictureBox : public QLabel {
 public:
  explicit PictureBox(QWidget* parent);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  std::function<void()> onClick;
  std::function<void(QPoint)> onRightClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QImage picture_;
};

class TTrackerForm : public QDialog {
 public:
  TTrackerForm(const TrackerKind& kind, dbase::Engine& engine, const std::string& tablePath, QWidget* parent);
  ~TTrackerForm() override;

  // ---- The given routines.
  void FormCreate();
  void FormInit(int pos, const std::string& colour, const std::string& title);
  void ClearFields();
  void LoadDatabase();
  QTreeWidgetItem* FindCategoryInTree(const std::string& text);
  void tvinfoClick();
  void GetRecord(int32_t n);
  void SaveRecord(int32_t n);
  void DeleteRecord(int32_t n);
  void DeleteCategory();
  bool IsRecordMatch(int32_t n, const std::string& text);
  void CopyFieldToClipboard(int tag);
  void btnaddClick();
  void btnsaveClick();
  void btndeleteClick();
  void btnfirstClick();
  void btnprevClick();
  void btnnextClick();
  void btnlastClick();
  void btnfindClick();
  void btnfindnextClick();
  void btncloseClick();
  void imgpopupPopup();
  void AddReplaceImage1Click();
  void RemoveImage1Click();
  void imgClick();

  // ---- Reading the state (tests and the extras).
  const TrackerKind& Kind() const { return kind_; }
  TrackerTable& Table() { return table_; }
  const std::vector<std::string>& Categories() const { return categories_; }
  const std::string& CurrentCategory() const { return currentCategory_; }
  int32_t CurrentRecord() const { return currentRecord_; }
  QLineEdit* Edit(const std::string& control) const;
  // The JPEG bytes the picture view holds ("" for none).
  const std::string& PictureBytes() const { return pictureBytes_; }
  // Every node in tree order (roots and their records).
  std::vector<QTreeWidgetItem*> TreeNodes() const;
  static int32_t RecNoOf(const QTreeWidgetItem* node);
  void SelectNode(QTreeWidgetItem* node);

  // Asks for a picture file; "" when none was chosen. Tests replace it.
  std::function<std::string()> pickPictureFile;

  // ---- Controls.
  QFrame* bgpanel;
  QLabel* lbltitle;
  QLabel* lblcat = nullptr;
  QComboBox* cbcat = nullptr;
  std::vector<QToolButton*> copyButtons;
  QPlainTextEdit* memonotes;
  QLineEdit* edfind;
  QPushButton* btnfind;
  QPushButton* btnfindnext;
  QTreeWidget* tvinfo;
  QFrame* JvPanel1;
  PictureBox* img;
  QMenu* imgpopup;
  QAction* AddReplaceImage1;
  QAction* RemoveImage1;
  QPushButton *btnfirst, *btnprev, *btnnext, *btnlast, *btnadd, *btnsave, *btndelete, *btnclose;
  QToolButton* mailButton = nullptr;    // people: SpeedButton3
  QToolButton* siteButton = nullptr;    // people, web: SpeedButton5
  QPushButton* updateButton = nullptr;  // notes: SpeedButton2

 protected:
  void showEvent(QShowEvent* e) override;
  // The extras, named by each tracker's class.
  void SendMail();
  void OpenWebSite();
  void UpdateCategoryOfRecord();
  void UpdateRecord(int32_t n, const std::string& oldCategory, const std::string& newCategory);
  void cbcatChange();

 private:
  // The window's regions, top to bottom and left to right.
  void BuildControls();
  bool EditsBesideLabels() const;
  QToolButton* SpeedButton(char glyph, const QString& hint);
  QLayout* BuildHeading();
  void BuildPictureMenu();
  QLayout* BuildTreeColumn();
  void BuildFindAndNavigation(QVBoxLayout& column);
  QLayout* BuildEditColumn();
  QLayout* BuildEditCell(const EditDef& e);
  void BuildNotesMemo();
  QLayout* BuildButtonRow();
  void WireButtons();
  bool Confirm(const QString& text);
  bool SelectedIsRecord() const;
  void SetCategoryShown(const std::string& category);
  TrackerRecord RecordFromFields() const;
  // The texts as the reader typed them, and whether the table can hold
  // them (when not, the reader has been told which characters it cannot).
  QStringList TypedTexts() const;
  bool TableHolds(const QStringList& typed) const;
  void ShowPicture(const std::string& jpeg);
  int IndexOfNode(const QTreeWidgetItem* node) const;

  const TrackerKind& kind_;
  TrackerTable table_;
  std::map<std::string, QLineEdit*> edits_;
  std::vector<std::string> categories_;
  std::string currentCategory_;
  int32_t currentRecord_ = -1;
  std::string searchText_;
  int matchIndex_ = -1;
  std::string pictureBytes_;
  int pos_ = -1;
  QString notesShown_;
  bool loadingNotes_ = false;
};

class Twpeoplefrm : public TTrackerForm {
 public:
  Twpeoplefrm(dbase::Engine& engine, const std::string& tablePath, QWidget* parent = nullptr);
  void SpeedButton3Click() { SendMail(); }
  void SpeedButton5Click() { OpenWebSite(); }
};

class Twnotesfrm : public TTrackerForm {
 public:
  Twnotesfrm(dbase::Engine& engine, const std::string& tablePath, QWidget* parent = nullptr);
  void cbcatChange() { TTrackerForm::cbcatChange(); }
  void SpeedButton2Click() { UpdateCategoryOfRecord(); }
  void UpdateRecord(int32_t n, const std::string& oldCategory, const std::string& newCategory) {
    TTrackerForm::UpdateRecord(n, oldCategory, newCategory);
  }
};

class Twthingfrm : public TTrackerForm {
 public:
  Twthingfrm(dbase::Engine& engine, const std::string& tablePath, QWidget* parent = nullptr);
};

class Twwhenfrm : public TTrackerForm {
 public:
  Twwhenfrm(dbase::Engine& engine, const std::string& tablePath, QWidget* parent = nullptr);
};

class Twwebfrm : public TTrackerForm {
 public:
  Twwebfrm(dbase::Engine& engine, const std::string& tablePath, QWidget* parent = nullptr);
  void SpeedButton5Click() { OpenWebSite(); }
};

// The window of a tracker by its id (RUNWIDGET='s numbers map onto these).
std::unique_ptr<TTrackerForm> MakeTracker(TrackerId id, dbase::Engine& engine, const std::string& tablePath,
                                          QWidget* parent);

}  // namespace trackers
