/*
 * Shows a web page beside a column of snippets, each with an Edit and a Paste button, and keeps
 * the snippet texts in a section file. FormInit drives each opening: it parses the section spec,
 * navigates if the address changed, reads the stored values and rebuilds the column. The button
 * handlers then work on values_ in memory, finding their snippet by the index stored on the
 * button. OnClose writes values_ back, so an edit reaches the file only when the window closes.
 */
#include "web/formfiller.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "ui/placement.h"
#include "web/formfilleredit.h"

namespace web {

namespace {
// Children of the panel start at x = 4, so a label of 102 leaves the same 4 pixels free on the
// right: 4 + 102 + 4 = 110.
constexpr int kPanelWidth = 110;
constexpr int kLabelWidth = 102;
}  // namespace

Tformfillerfrm::Tformfillerfrm(QWidget* parent, std::string dataFolder) : TBrowserBase(parent, std::move(dataFolder)) {
  setObjectName("formfillerfrm");
  setWindowTitle("FormFiller Browser");
  btnhome = MakeHomeButton(this, "Go back to the initial page");
  btnback = MakeButton(this, "btnback", "Go to the Previous Page", QStyle::SP_ArrowBack);
  btnfor = MakeButton(this, "btnfor", "Go to the Next Page", QStyle::SP_ArrowForward);
  btnstop = MakeButton(this, "btnstop", "Stop Browsing", QStyle::SP_BrowserStop);
  btnrefresh = MakeButton(this, "btnrefresh", "Reload the Current Page", QStyle::SP_BrowserReload);
  btnexit = MakeButton(this, "btnexit", "Close Browser", QStyle::SP_DialogCloseButton);
  Panel2 = new QWidget;
  Panel2->setFixedWidth(kPanelWidth);
  Panel2->setAutoFillBackground(true);
  QPalette pal = Panel2->palette();
  pal.setColor(QPalette::Window, platform::WinColor(0x00FFF2E6));
  Panel2->setPalette(pal);
  // Twenty snippets need more height than a small screen has: the panel
  // scrolls, in a strip wide enough for its scroll bar beside it.
  Panel2Scroll = new QScrollArea(this);
  Panel2Scroll->setObjectName("Panel2Scroll");
  Panel2Scroll->setFrameShape(QFrame::NoFrame);
  Panel2Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Panel2Scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Panel2Scroll->setWidgetResizable(true);
  Panel2Scroll->setWidget(Panel2);
  // The viewport shows beside the fixed-width panel wherever the scroll bar is absent, so it takes
  // the same colour.
  Panel2Scroll->viewport()->setPalette(pal);
  Panel2Scroll->setFixedWidth(kPanelWidth + Panel2Scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  Label1 = new QLabel(Panel2);
  Label1->setTextFormat(Qt::PlainText);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->setGeometry(4, 2, kLabelWidth, std::max(16, Label1->fontMetrics().height()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(BrowserArea(), 1);
  row->addWidget(MakeSidePanel(this, 24, {btnhome, btnback, btnfor, btnstop, btnrefresh}, btnexit));
  row->addWidget(Panel2Scroll);
  WireNavigation(btnback, btnfor, btnstop, btnrefresh, btnexit);
  // The address is read at the click, not captured here, so the button follows whatever page the
  // latest FormInit set.
  connect(btnhome, &QToolButton::clicked, this, [this] { Navigate(lastUrl_); });
  setSizeGripEnabled(true);
  ui::FillWorkArea(*this);
}

// Both arrays are emptied first because LoadSectionValues leaves values_ alone when the section
// name gives no path, and the previous section's texts would otherwise appear under the new
// labels. With an unchanged address the window keeps the page the reader had browsed to.
void Tformfillerfrm::FormInit(const std::string& url, const std::string& urlCaption, const std::string& closeFlag,
                              const std::string& sectionSpec) {
  captionFlag_ = urlCaption == "URL:YES";
  blankOnClose_ = closeFlag == "CLOSE:YES";
  setWindowTitle(captionFlag_ ? "FormFiller Browser - " + platform::ToQ(url) : QString("FormFiller Browser"));
  labels_ = {};
  values_ = {};
  DoSections(sectionSpec);
  if (url != lastUrl_) {
    lastUrl_ = url;
    Navigate(url);
  }
  LoadSectionValues();
  ActivateBrowser();
  RemoveAllButtons();
  SetupButtons();
}

void Tformfillerfrm::DoSections(const std::string& labelText) {
  // The web:: prefix reaches the free function; a plain call would find this member instead.
  web::Sections s = web::DoSections(labelText);
  sectionFile_ = s.fileName;
  labels_ = s.labels;
}

void Tformfillerfrm::LoadSectionValues() {
  if (auto path = SecFilePath(DataFolder(), sectionFile_)) values_ = web::LoadSectionValues(*path);
}

// Without a path nothing is written and nothing is reported; a failed write shows an error box and
// leaves values_ as it is.
void Tformfillerfrm::SaveSectionValues() {
  auto path = SecFilePath(DataFolder(), sectionFile_);
  if (path && !web::SaveSectionValues(*path, values_))
    platform::ErrorBox("Cannot write \"" + platform::PathToQ(*path) + "\".");
}

// The rows end at the first empty label, so a label after a gap gets no row. With text 16 pixels
// high, the first label sits at y = 20, its buttons at 36 and the next label at 20 + 16 + 22 + 4 =
// 62. FormInit calls RemoveAllButtons beforehand, as this only adds rows.
void Tformfillerfrm::SetupButtons() {
  // A name too long for the panel ends in "..." and shows whole as a hint.
  const QString file = platform::ToQ(sectionFile_);
  Label1->setText(Label1->fontMetrics().elidedText(file, Qt::ElideRight, kLabelWidth));
  Label1->setToolTip(platform::PlainToolTip(file));
  int y = std::max(20, Label1->geometry().bottom() + 2);
  for (int n = 0; n < kSnippets && !labels_[n].empty(); ++n) {
    auto* label = new QLabel(platform::ToQ(labels_[n]), Panel2);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString("FILLLABEL%1").arg(n));
    // A label longer than the panel is wide takes further lines.
    label->setWordWrap(true);
    label->setToolTip(platform::PlainToolTip(label->text()));
    label->setGeometry(4, y, kLabelWidth, label->heightForWidth(kLabelWidth));
    auto* edit = new QToolButton(Panel2);
    edit->setObjectName(QString("FILLBUTTON%1").arg(n));
    edit->setText("Edit");
    edit->setGeometry(4, y + label->height(), 38, 22);
    edit->setCursor(Qt::PointingHandCursor);
    // The tag is the index into labels_ and values_ that both click handlers read back.
    edit->setProperty("tag", n);
    auto* paste = new QToolButton(Panel2);
    paste->setObjectName(QString("FILLBUTTONPASTE%1").arg(n));
    paste->setText("Paste");
    paste->setGeometry(edit->x() + edit->width() + 2, edit->y(), 50, 22);
    paste->setCursor(Qt::PointingHandCursor);
    paste->setProperty("tag", n);
    connect(edit, &QToolButton::clicked, this, [this, edit] { BtnEditClicked(edit); });
    connect(paste, &QToolButton::clicked, this, [this, paste] { BtnCopyPasteClicked(paste); });
    // Widgets added to a parent that is already visible stay hidden until shown.
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), static_cast<QWidget*>(paste)})
      w->show();
    y += label->height() + 22 + 4;
  }
  // The rows are placed by hand, without a layout, so the scroll area learns the needed height
  // only from this minimum.
  Panel2->setMinimumHeight(y);
}

void Tformfillerfrm::RemoveAllButtons() {
  // The loop walks a copy, since each delete takes the widget out of the panel's own child list.
  // Label1 survives because it has no object name; "FILLBUTTON" matches the Paste buttons too.
  const QObjectList children = Panel2->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const QString name = (*it)->objectName();
    if ((qobject_cast<QLabel*>(*it) && name.contains("FILLLABEL")) ||
        (qobject_cast<QToolButton*>(*it) && name.contains("FILLBUTTON")))
      delete *it;
  }
}

void Tformfillerfrm::BtnEditClicked(QToolButton* sender) {
  const int n = sender->property("tag").toInt();
  Tformfillereditfrm editor(this);
  editor.FormInit(platform::ToQ(labels_[n]), platform::ToQ(values_[n]), sender->mapToGlobal(QPoint(0, 0)));
  // Cancel leaves the snippet unchanged.
  if (platform::CurrentDialogs().RunModal(editor) == QDialog::Accepted) values_[n] = platform::FromQ(editor.Text());
  activateWindow();
  ActivateBrowser();
}

// Pasting goes through the clipboard, whose former content is replaced. Focus returns to the view
// before the Paste action, which acts on the page's focused field. An empty snippet leaves
// clipboard and page untouched.
void Tformfillerfrm::BtnCopyPasteClicked(QToolButton* sender) {
  const int n = sender->property("tag").toInt();
  const bool any = !values_[n].empty();
  if (any) QApplication::clipboard()->setText(platform::ToQ(values_[n]));
  activateWindow();
  ActivateBrowser();
  if (any && ViewIfMade()) ViewIfMade()->page()->triggerAction(QWebEnginePage::Paste);
}

void Tformfillerfrm::ActivateBrowser() {
  if (ViewIfMade()) ViewIfMade()->setFocus();
}

void Tformfillerfrm::OnBeforeNavigate(const QUrl& url) {
  setWindowTitle(captionFlag_ ? "FormFiller Browser - " + url.toString() : QString("FormFiller Browser"));
}

void Tformfillerfrm::OnCommandStateChange(int command, bool enable) {
  if (command == 1) btnfor->setEnabled(enable);
  if (command == 2) btnback->setEnabled(enable);
}

void Tformfillerfrm::OnClose() {
  if (blankOnClose_) {
    LoadBlank();
    // Forgetting the address makes the next FormInit navigate even for the same page, which would
    // otherwise stay blank.
    lastUrl_.clear();
  }
  SaveSectionValues();
}

}  // namespace web
