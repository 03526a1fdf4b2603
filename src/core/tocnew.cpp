/*
 * Builds a frameless tree of the book's screens and lets the reader pick one. The constructor lays
 * out the window and fills the tree from the main form's configuration; each screen node carries
 * its page index, which a double click reads back. A permitted choice is stored and the dialog
 * accepted, so the caller can fetch the page afterwards. The position is worked out each time the
 * window is shown.
 */
#include "core/tocnew.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <functional>

#include "core/Unit1.h"
#include "core/Unit2.h"
#include "ui/placement.h"
#include "platform/qtext.h"

namespace core {
using namespace ::book;
using namespace ::ui;
namespace {
constexpr int kGroupImage = 0;
constexpr int kScreenImage = 1;
// A role of its own, since Qt::UserRole already holds the page index.
constexpr int kRoleImage = Qt::UserRole + 1;
}  // namespace

Ttocnewfrm::Ttocnewfrm(TForm1& main) : QDialog(&main), main_(main) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle("Table of Screens (TOS)");
  setFixedSize(444, 492);
  auto* strip = new QLabel("Table of Screens (TOS)", this);
  strip->setGeometry(0, 0, 444, 28);
  strip->setContentsMargins(8, 0, 0, 0);
  strip->setStyleSheet("background: #2d4a7a; color: white; font-weight: bold;");
  auto* Panel1 = new QPushButton("X", this);
  Panel1->setGeometry(444 - 26, 2, 24, 24);
  Panel1->setStyleSheet("background: red; color: white; font-weight: bold; border: none;");
  connect(Panel1, &QPushButton::clicked, this, &Ttocnewfrm::Panel1Click);
  tv = new QTreeWidget(this);
  tv->setGeometry(0, 28, 444, 464);
  tv->setHeaderHidden(true);
  tv->setRootIsDecorated(false);
  tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tv->setSelectionBehavior(QAbstractItemView::SelectRows);
  QFont f("Arial");
  f.setPixelSize(15);
  tv->setFont(f);
  connect(tv, &QTreeWidget::itemDoubleClicked, this, [this] { tvDblClick(); });
  FormCreate();
}

void Ttocnewfrm::FormCreate() { buildTree(); }

void Ttocnewfrm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Centred over the screen view's picture.
  if (TForm2* view = main_.View()) {
    // Taken at show time in screen coordinates, because the view may have moved since the dialog
    // was built.
    QRect area(view->ie->mapToGlobal(QPoint(0, 0)), view->ie->size());
    PlaceFrame(*this, [area](QSize frame) { return CenterOver(area, frame); });
  } else {
    CenterOverForm(*this, &main_);
  }
}

void Ttocnewfrm::buildTree() {
  tv->clear();
  const auto& c = main_.Config;
  QTreeWidgetItem* select = nullptr;
  for (size_t i = 0; i < c.PageNames.size(); ++i) {
    // TocGroups and TocEntries may be shorter than PageNames; a missing group puts the screen at
    // the top level, and a missing entry gives an empty title.
    const std::string& group = i < c.TocGroups.size() ? c.TocGroups[i] : std::string();
    QString title = platform::ToQ(i < c.TocEntries.size() ? c.TocEntries[i] : std::string());
    auto* node = new QTreeWidgetItem(QStringList(title));
    node->setData(0, Qt::UserRole, static_cast<int>(i));
    node->setData(0, kRoleImage, kScreenImage);
    if (group.empty()) {
      tv->addTopLevelItem(node);
    } else {
      QString g = platform::ToQ(group);
      QTreeWidgetItem* parent = nullptr;
      // Groups are found by their text among the top-level nodes, so screens of one group come
      // together even when they are not neighbours in the book.
      for (int t = 0; t < tv->topLevelItemCount(); ++t)
        if (tv->topLevelItem(t)->text(0) == g) {
          parent = tv->topLevelItem(t);
          break;
        }
      if (!parent) {
        parent = new QTreeWidgetItem(QStringList(g));
        // -1 marks a node that stands for no page.
        parent->setData(0, Qt::UserRole, -1);
        tv->addTopLevelItem(parent);
      }
      // The parent found may be an earlier ungrouped screen with the same text as the group. It
      // keeps its page index but now gets the group image.
      parent->setData(0, kRoleImage, kGroupImage);
      parent->addChild(node);
    }
    if (!select && static_cast<int>(i) == main_.CurrentPage) select = node;
  }
  // Image 0 for a group, 1 for a screen.
  const QIcon icons[2] = {style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileIcon)};
  // Walks down from each top-level node after the tree is complete, when the image roles are
  // final.
  std::function<void(QTreeWidgetItem*)> setIcons = [&](QTreeWidgetItem* item) {
    item->setIcon(0, icons[item->data(0, kRoleImage).toInt() == kGroupImage ? 0 : 1]);
    for (int k = 0; k < item->childCount(); ++k) setIcons(item->child(k));
  };
  for (int t = 0; t < tv->topLevelItemCount(); ++t) setIcons(tv->topLevelItem(t));
  tv->expandAll();
  // Nodes with children are drawn bold.
  for (int t = 0; t < tv->topLevelItemCount(); ++t) {
    QTreeWidgetItem* item = tv->topLevelItem(t);
    if (item->childCount() > 0) {
      QFont f = item->font(0);
      f.setBold(true);
      item->setFont(0, f);
    }
  }
  // The current screen is left unselected if its node has become the parent of a group.
  if (select && select->childCount() == 0) tv->setCurrentItem(select);
}

void Ttocnewfrm::tvDblClick() {
  QTreeWidgetItem* item = tv->currentItem();
  // A node with children acts as a heading and does not open a screen.
  if (!item || item->childCount() > 0) return;
  int page = item->data(0, Qt::UserRole).toInt();
  if (page < 0) return;
  // The screen is already showing, so the window closes without storing a choice or asking for a
  // password.
  if (page == main_.CurrentPage) {
    close();
    return;
  }
  // A refusal leaves the window open, and the reader may pick another screen.
  if (!main_.PasswordRule(page)) return;
  // Stored before accept, so the page is ready when the dialog ends.
  chosen_ = page;
  hide();
  accept();
}

void Ttocnewfrm::Panel1Click() { reject(); }

}  // namespace core
