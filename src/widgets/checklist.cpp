/*
 * Shows a checklist file as a titled column of tick boxes, and saves or prints what the window
 * then holds. FormInit cuts the parameter, keeps a bare file name and calls LoadList, which fills
 * the rows and has FitToList size the window to them. From then on the widgets are the only copy
 * of the list: OK and Print both read it back through Items and the title label. An empty ListPath
 * stands for an unusable name; LoadList and btnokClick both test for it before touching a file.
 */
#include "widgets/checklist.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "base/cutting.h"
#include "base/filenames.h"
#include "base/streams.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "ui/placement.h"
#include "widgets/widgetframe.h"

namespace widgets {

namespace {

constexpr int kDesignWidth = 437;
constexpr int kDesignHeight = 524;
constexpr int kListTop = 30;
constexpr int kItemHeight = 17;
constexpr int kButtonHeight = 25;
constexpr int kGap = 8;

QFont Arial(int pixels) {
  QFont f("Arial");
  f.setPixelSize(pixels);
  return f;
}


}  // namespace

Tchecklistfrm::Tchecklistfrm(const std::string& dataFolder, QWidget* parent)
    : QDialog(parent), dataFolder_(dataFolder) {
  UseWidgetFrame(*this, "CheckList/Item list Widget", QSize(kDesignWidth, kDesignHeight));
  bgpanel = DesignPanel(*this);
  Label1 = new QLabel(bgpanel);
  Label1->setFont(Arial(15));
  Label1->setTextFormat(Qt::PlainText);
  Label1->setGeometry(kGap, 6, kDesignWidth - 2 * kGap, 20);
  list = new QListWidget(bgpanel);
  list->setFont(Arial(15));
  list->setUniformItemSizes(true);
  list->setGeometry(kGap, kListTop, kDesignWidth - 2 * kGap, kDesignHeight - kListTop - 2 * kGap - kButtonHeight);
  btnprint = new QPushButton("Print", bgpanel);
  btncancel = new QPushButton("Cancel", bgpanel);
  btnok = new QPushButton("OK", bgpanel);
  connect(btnprint, &QPushButton::clicked, this, &Tchecklistfrm::btnprintClick);
  connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnok, &QPushButton::clicked, this, &Tchecklistfrm::btnokClick);
  FitToList();
}

void Tchecklistfrm::FormInit(const std::string& param, int pos) {
  // Placed for the design size; fitting to the list keeps the top-left
  // corner, as long as the frame stays in the work area.
  ui::PlaceFrame(*this, [this, pos](QSize frame) {
    // The frame's size minus the window's own leaves the decoration; adding the design size gives
    // the frame the window would have at full design height. With an empty list and a 1-pixel list
    // border the window is 73 high, so a frame of 103 counts as 103 - 73 + 524 = 554.
    const QSize design = frame - size() + QSize(kDesignWidth, kDesignHeight);
    return ui::PositionForCode(pos, ui::PlacementRule::CheckList, ui::WorkArea(), design).value_or(QPoint(0, 0));
  });
  std::string rest = param;
  // The name has to be cut off first: what stays in the rest is the colour word that ApplyTheme
  // gets.
  std::string name = base::TakeField(rest);
  ui::ApplyTheme(*bgpanel, rest);
  // Only the last part of the name is used, so the list stays inside the data folder. A name that
  // is refused becomes "", which makes ListPath empty as well.
  auto bare = base::SafeBareName(base::ExtractFileName(name));
  fileName_ = bare ? *bare : std::string();
  LoadList();
}

std::string Tchecklistfrm::ListPath() const {
  return fileName_.empty() ? std::string() : base::JoinPath(dataFolder_, fileName_);
}

void Tchecklistfrm::LoadList() {
  list->clear();
  std::string bytes;
  std::optional<CheckListFile> file;
  // Three cases leave the file unset and end in the same notice: no usable name, a failed read,
  // and text of fewer than two lines.
  if (!ListPath().empty() && ReadWidgetFile(ListPath(), bytes)) file = ParseCheckList(bytes);
  if (!file) {
    Label1->setText(kNoList);
  } else {
    Label1->setText(platform::ToQ(file->title));
    for (const CheckItem& item : file->items) {
      // Giving the list as parent appends the row and hands over its ownership; the clear() above
      // deletes the rows of an earlier load.
      auto* row = new QListWidgetItem(platform::ToQ(item.text), list);
      // Without the editable flag the reader can tick a row but not change its text.
      row->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      row->setCheckState(item.ticked ? Qt::Checked : Qt::Unchecked);
      // The row height must be the one FitToList multiplies by, or the list would get a scroll bar
      // or a gap at its end.
      row->setSizeHint(QSize(0, kItemHeight));
    }
  }
  FitToList();
}

void Tchecklistfrm::FitToList() {
  const int frame = 2 * list->frameWidth();
  // Three rows and a 1-pixel border give 3 * 17 + 2 = 53 for the list, buttons at 30 + 53 + 8 = 91
  // and a window 91 + 25 + 8 = 124 high.
  int listHeight = list->count() * kItemHeight + frame;
  int buttonsTop = kListTop + listHeight + kGap;
  int height = buttonsTop + kButtonHeight + kGap;
  // Never taller than the work area: the list scrolls instead.
  const int limit = ui::WorkArea().height() - kGap;
  // Here the sum runs backwards, from the window's height up to the list. In a work area 600 high,
  // 40 rows would need 753; the limit of 592 puts the buttons at 559 and leaves the list 521.
  if (height > limit) {
    height = limit;
    buttonsTop = height - kButtonHeight - kGap;
    listHeight = buttonsTop - kListTop - kGap;
  }
  setFixedSize(kDesignWidth, height);
  bgpanel->setGeometry(0, 0, kDesignWidth, height);
  list->setGeometry(kGap, kListTop, kDesignWidth - 2 * kGap, listHeight);
  btnprint->setGeometry(kGap, buttonsTop, 75, kButtonHeight);
  btnok->setGeometry(kDesignWidth - kGap - 75, buttonsTop, 75, kButtonHeight);
  btncancel->setGeometry(kDesignWidth - 2 * kGap - 150, buttonsTop, 75, kButtonHeight);
}

// Rows come out in the order they were loaded, so saving keeps the order of the file's lines.
std::vector<CheckItem> Tchecklistfrm::Items() const {
  std::vector<CheckItem> items;
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem* row = list->item(i);
    items.push_back({row->checkState() == Qt::Checked, platform::FromQ(row->text())});
  }
  return items;
}

void Tchecklistfrm::btnokClick() {
  // Written whole or not at all: a failed save leaves the reader's earlier
  // ticks as they were, and says so instead of closing as if saved.
  const std::string path = ListPath();
  if (path.empty() || !base::ReplaceWholeFile(path, FormatCheckList(platform::FromQ(Label1->text()), Items()))) {
    platform::ErrorBox("Unable to save the list" + (path.empty() ? QString() : " " + platform::PathToQ(path)) +
                       ".");
    return;
  }
  accept();
}

void Tchecklistfrm::btnprintClick() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  // The dialog writes the reader's choices into the printer object, which is why the same one goes
  // on to PrintOn.
  if (platform::CurrentDialogs().RunModal(dialog) != QDialog::Accepted) return;
  PrintOn(printer);
}

void Tchecklistfrm::PrintOn(QPrinter& printer) const {
  // The document name has to be set before begin() starts the print job.
  printer.setDocName(Label1->text());
  QPainter painter;
  if (!painter.begin(&printer)) {
    platform::ErrorBox("Unable to print the list.");
    return;
  }
  // The print font is a typewriter face, 16 pixels on the screen.
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSizeF(12);
  // Tying the font to the printer makes the metrics count in printer dots, the unit of the page
  // height below.
  painter.setFont(QFont(font, &printer));
  const QFontMetrics metrics = painter.fontMetrics();
  const QRect page = painter.viewport();
  // drawText takes the baseline, so the first line sits one ascent below the top edge.
  int y = metrics.ascent();
  for (const std::string& line : SplitLines(CheckListPrintText(platform::FromQ(Label1->text()), Items()))) {
    // A line whose descent would cross the bottom edge moves to a new page. With ascent 10,
    // descent 3, spacing 13 and a page of 100, baselines run from 10 to 88, seven lines; the next,
    // at 101, starts the new page.
    if (y + metrics.descent() > page.height()) {
      printer.newPage();
      y = metrics.ascent();
    }
    painter.drawText(0, y, platform::ToQ(line));
    y += metrics.lineSpacing();
  }
  painter.end();
}

}  // namespace widgets
