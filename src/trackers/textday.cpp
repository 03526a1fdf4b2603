/*
 * Shows one text from a table each time FormInit runs. FormInit stores the path and order, has
 * BuildAccessTable write the order file when there is none, then GetTextOfDay takes the next
 * record number off that file and reads that record's memo into the read-only edit. The table is
 * open only for the length of a count or a read, through the one dataset dbf_. Engine trouble
 * arrives either as a DataSetError or as a non-zero error code, so both are looked at after an
 * open.
 */
#include "trackers/textday.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "base/streams.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "ui/placement.h"
#include "ui/promptwindows.h"

namespace trackers {

Ttextdayfrm::Ttextdayfrm(dbase::Engine& engine, QWidget* parent)
    : QDialog(parent, ui::kPromptWindowFlags), engine_(engine), dbf_(engine) {
  setWindowTitle("Text of the Day");
  setFixedSize(440, 318);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  bgpanel = new QFrame(this);
  bgpanel->setObjectName("bgpanel");
  bgpanel->setFrameShape(QFrame::Panel);
  bgpanel->setFrameShadow(QFrame::Raised);
  bgpanel->setLineWidth(4);
  bgpanel->setAutoFillBackground(true);
  QPalette pal = bgpanel->palette();
  pal.setColor(QPalette::Window, platform::WinColor(0xFFF2E6));
  bgpanel->setPalette(pal);
  outer->addWidget(bgpanel);
  auto* layout = new QVBoxLayout(bgpanel);
  layout->setContentsMargins(10, 10, 10, 10);
  Memo1 = new QPlainTextEdit(bgpanel);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->document()->setDocumentMargin(16);
  layout->addWidget(Memo1, 1);
  SpeedButton2 = new QPushButton("Close", bgpanel);
  SpeedButton2->setCursor(Qt::PointingHandCursor);
  layout->addWidget(SpeedButton2, 0, Qt::AlignRight);
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  ui::MoveFrameTo(*this, ui::WorkArea().topLeft());
  FormCreate();
}

void Ttextdayfrm::FormCreate() {
  dbf_.name = "dbf";
  dbf_.tableLanguage = dbase::TTzTableLanguage::tlOem;
  dbf_.SetHideDeletedRecs(false);
  dbf_.createIndex = dbase::TCreateIndexType::ciNotFound;
  // A missing table is the book's fault: nothing to create it from.
  dbf_.createIfNotFound = false;
}

void Ttextdayfrm::FormInit(const std::string& caption, const std::string& tablePath, int pos,
                           const std::string& colour, const std::string& orderWord) {
  pos_ = pos;
  ui::ApplyTheme(*bgpanel, colour);
  setWindowTitle(platform::ToQ(caption));
  tablePath_ = tablePath;
  // The refusal is told once per FormInit: BuildAccessTable and GetTextOfDay may both count the
  // same oversized table.
  refused_ = false;
  order_ = OrderFromWord(orderWord);
  BuildAccessTable();
  GetTextOfDay();
}

void Ttextdayfrm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // pos_ is used here and not in FormInit, so FormInit has to run before the window is shown.
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Widget);
}

int32_t Ttextdayfrm::RecordCount() {
  // Cleared first, so that an error left by an earlier call on the shared engine is not taken for
  // a failure of this open.
  engine_.SetErrorCode(0);
  try {
    dbf_.SetDbfFileName(tablePath_);
    dbf_.Open();
  } catch (const dbase::DataSetError& e) {
    engine_.ShowNotice(e.what());
    return -1;
  }
  int32_t n = dbf_.Active() && engine_.ErrorCode() == 0 ? dbf_.RecCount() : -1;
  dbf_.Close();
  return n;
}

int32_t Ttextdayfrm::UsableRecordCount() {
  const int32_t n = RecordCount();
  // A failed count of -1 also passes through here, without the message. 1000000 records are still
  // taken, 1000001 are refused.
  if (n <= kMaxTextDayRecords) return n;
  if (!refused_) {
    refused_ = true;
    platform::ErrorBox(platform::PathToQ("The table " + tablePath_ + " holds " + std::to_string(n) +
                                         " texts. The text of the day takes tables of up to " +
                                         std::to_string(kMaxTextDayRecords) + " texts."));
  }
  return -1;
}

void Ttextdayfrm::BuildSequenceTable() {
  int32_t n = UsableRecordCount();
  // A count of 0 still writes an order file, one without lines; only -1 stops the build.
  if (n >= 0) BuildRound(tablePath_, TextOrder::Sequential, n, TextDayRandom(), KeepPainting());
}

void Ttextdayfrm::BuildRandomTable() {
  int32_t n = UsableRecordCount();
  if (n >= 0) BuildRound(tablePath_, TextOrder::Random, n, TextDayRandom(), KeepPainting());
}

trackers::Pump Ttextdayfrm::KeepPainting() {
  return [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
}

void Ttextdayfrm::BuildAccessTable() {
  // An existing file is a round under way, so it is kept and the table is not counted here.
  if (base::FileExists(OrderFilePath(tablePath_, order_))) return;
  order_ == TextOrder::Random ? BuildRandomTable() : BuildSequenceTable();
}

void Ttextdayfrm::GetTextOfDay() {
  Memo1->clear();
  // Stays 0 unless the open, the move to the record and the read all go through.
  shown_ = 0;
  const int32_t count = UsableRecordCount();
  if (count < 0) return;
  // The count goes along so that numbers past the table's end are skipped; 0 means there is no
  // text to show.
  const int32_t n = TakeNextRecord(tablePath_, order_, count, TextDayRandom(), KeepPainting());
  if (n <= 0) return;
  engine_.SetErrorCode(0);
  try {
    dbf_.SetDbfFileName(tablePath_);
    dbf_.Open();
    if (dbf_.Active() && engine_.ErrorCode() == 0) {
      dbf_.Go(n);
      if (engine_.ErrorCode() == 0) {
        std::vector<std::string> lines;
        dbf_.GetMField("text", lines);
        QStringList q;
        for (const std::string& l : lines) q << platform::ToQ(l);
        Memo1->setPlainText(q.join('\n'));
        shown_ = n;
      }
    }
  } catch (const dbase::DataSetError& e) {
    engine_.ShowNotice(e.what());
  }
  dbf_.Close();
}

}  // namespace trackers
