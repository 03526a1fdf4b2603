// The text of the day: one text from a book's table (a memo field named
// `text`, one record per text), a different one on each opening, in table
// or random order, the round kept beside the table (textdayorder.h). A table
// of more than kMaxTextDayRecords records is refused with a message.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>

#include "dbase/utzfds.h"
#include "trackers/textdayorder.h"

namespace trackers {

class Ttextdayfrm : public QDialog {
 public:
  Ttextdayfrm(dbase::Engine& engine, QWidget* parent = nullptr);

  void FormCreate();
  void FormInit(const std::string& caption, const std::string& tablePath, int pos, const std::string& colour,
                const std::string& orderWord);
  void BuildRandomTable();
  void BuildSequenceTable();
  void BuildAccessTable();
  void GetTextOfDay();
  void SpeedButton2Click() { close(); }

  // The record shown by the last GetTextOfDay (0 for none).
  int32_t ShownRecord() const { return shown_; }

  QFrame* bgpanel;
  QPlainTextEdit* Memo1;
  QPushButton* SpeedButton2;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // The table's record count; -1 when it cannot be opened.
  int32_t RecordCount();
  // The same, and -1 (with the message, once) past kMaxTextDayRecords.
  int32_t UsableRecordCount();
  // Keeps the windows painting while a long round is written or copied;
  // the reader's clicks wait.
  static trackers::Pump KeepPainting();

  dbase::Engine& engine_;
  dbase::TTzDbf dbf_;
  std::string tablePath_;
  TextOrder order_ = TextOrder::Sequential;
  int pos_ = -1;
  int32_t shown_ = 0;
  bool refused_ = false;
};

}  // namespace trackers
