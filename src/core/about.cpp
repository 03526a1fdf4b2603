// The About box.
#include "core/about.h"
#include "ui/promptwindows.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

#include "core/Unit1.h"
#include "book/config.h"
#include "ui/placement.h"
#include "book/settings.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "platform/shell.h"

namespace core {
using namespace ::book;
using namespace ::ui;

namespace {

// Empty bytes skip the decoder, and bytes that fail to decode load nothing, so both cases give a
// null pixmap. FormCreate checks for that before it scales the banner.
QPixmap FromJpeg(const std::string& bytes) {
  QPixmap pixmap;
  if (!bytes.empty())
    pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()), "JPG");
  return pixmap;
}

QLabel* Line(QWidget* parent, int x, int y, int w, int h) {
  auto* label = new QLabel(parent);
  label->setGeometry(x, y, w, h);
  // Plain text keeps a book's line literal: a title holding "<b>" shows those characters instead
  // of turning bold.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A book's line that is wider than its place gets a smaller font, down to a
// size still easy to read, then an ellipsis with the whole text as its hint.
void FitLine(QLabel* label, const QString& text) {
  QFont font = label->font();
  const qreal smallest = 7.0;
  // Goes down half a point at a time: a 9 pt line tries 8.5, 8, 7.5 and 7, stopping at the first
  // size that fits. The max keeps a size such as 7.3 from stepping below 7. A font set in pixels
  // reports a point size of -1, so the loop ends at once and only the ellipsis applies.
  while (QFontMetrics(font).horizontalAdvance(text) > label->width() && font.pointSizeF() > smallest)
    font.setPointSizeF(std::max(smallest, font.pointSizeF() - 0.5));
  label->setFont(font);
  const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, label->width());
  label->setText(shown);
  label->setToolTip(shown == text ? QString() : text);
}

}  // namespace

// Keeps only scheme, host and port of the update address, so port 8080 with path /a/b?x=1 becomes
// port 8080 with path "/". Without an explicit port, port() is -1 and setPort(-1) leaves it out.
// An invalid or hostless address gives an empty string, which the constructor and Label3Click both
// take as "no link".
QString ToolMakerSite() {
  QUrl update(platform::ToQ(Settings().exitUpUrl));
  if (!update.isValid() || update.host().isEmpty()) return {};
  QUrl site;
  site.setScheme(update.scheme());
  site.setHost(update.host());
  site.setPort(update.port());
  site.setPath("/");
  return site.toString();
}

// The configuration is held by reference, so it must outlive the box. FormCreate runs last because
// it fills labels created here and measures text in the fonts set here, the bold title included.
Taboutfrm::Taboutfrm(const TConfig& config, QWidget* mainForm)
    : QDialog(mainForm), config_(config), mainForm_(mainForm) {
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | ui::kSystemMenuOnly);
  setFixedSize(317, 220);
  logo = new QLabel(this);
  logo->setGeometry(8, 8, 71, 60);
  // The logo is stretched to 71 by 60 whatever its proportions, unlike the banner, which keeps its
  // own.
  logo->setScaledContents(true);
  lbltitle = Line(this, 86, 8, 223, 16);
  QFont bold = lbltitle->font();
  bold.setBold(true);
  lbltitle->setFont(bold);
  lblsubtitle = Line(this, 86, 24, 223, 16);
  lblversion = Line(this, 86, 40, 223, 16);
  lblcopyright = Line(this, 86, 56, 223, 16);
  banner = new QLabel(this);
  banner->setGeometry(8, 74, 300, 60);
  banner->setAlignment(Qt::AlignCenter);
  // A QLabel has no clicked signal, so mouse releases on it are caught in eventFilter.
  banner->installEventFilter(this);
  SpeedButton1 = new QPushButton("OK", this);
  SpeedButton1->setGeometry(237, 140, 72, 24);
  connect(SpeedButton1, &QPushButton::clicked, this, &Taboutfrm::SpeedButton1Click);
  // The credit block is measured in the font this system gives it, so that
  // the link follows its sentence and no line runs past the right edge.
  QFont credit = font();
  // At most 8 pt: a 10 pt dialog font gives 8, a 7.5 pt one stays 7.5. A font sized in pixels
  // reports -1, is taken as 9 and so also ends at 8.
  credit.setPointSizeF(std::min(credit.pointSizeF() > 0 ? credit.pointSizeF() : 9.0, 8.0));
  Label2 = Line(this, 8, 166, 0, 16);
  Label2->setFont(credit);
  Label2->setText("This software was created with");
  Label3 = Line(this, 0, 166, 0, 16);
  Label3->setText("Vantle");
  // A link only where it leads somewhere: without a maker's site the name is
  // plain text.
  QFont link = credit;
  if (!ToolMakerSite().isEmpty()) {
    link.setUnderline(true);
    Label3->setStyleSheet("color: blue");
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->installEventFilter(this);
  }
  Label3->setFont(link);
  // Measured only after the fonts are set. With a sentence 150 pixels wide and a space of 3,
  // Label2 becomes 151 wide and Label3 starts at 8 + 150 + 3 = 161.
  const int sentence = Label2->fontMetrics().horizontalAdvance(Label2->text());
  const int space = Label2->fontMetrics().horizontalAdvance(' ');
  Label2->resize(sentence + 1, 16);
  Label3->setGeometry(8 + sentence + space, 166, Label3->fontMetrics().horizontalAdvance("Vantle") + 2, 16);
  Label4 = Line(this, 8, 182, 301, 16);
  Label4->setFont(credit);
  Label4->setText("Copyright (c) Vantle Softwares. All rights reserved.");
  Label5 = Line(this, 8, 198, 301, 16);
  Label5->setFont(credit);
  Label5->setText("Interactive books: pictures, sound, text, actions.");
  FormCreate();
}

void Taboutfrm::FormCreate() {
  FitLine(lbltitle, platform::ToQ(config_.BookTitle));
  FitLine(lblsubtitle, platform::ToQ(config_.BookSubTitle));
  FitLine(lblversion, platform::ToQ("Version " + config_.BookVersion));
  FitLine(lblcopyright, platform::ToQ(config_.BookCopyright));
  // A banner wider than its place is shown whole, in proportion.
  QPixmap picture = FromJpeg(config_.AboutBanner);
  // A 600 by 60 banner is halved to 300 by 30. A smaller one keeps its size and is centred by the
  // label's alignment.
  if (!picture.isNull() && (picture.width() > banner->width() || picture.height() > banner->height()))
    picture = picture.scaled(banner->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  banner->setPixmap(picture);
  logo->setPixmap(FromJpeg(config_.AboutLogo));
  bannerLinked_ = !config_.BookAboutBannerUrl.empty();
  if (bannerLinked_) banner->setCursor(Qt::PointingHandCursor);
  else banner->unsetCursor();
}

void Taboutfrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CenterOverForm(*this, mainForm_);
}

// The event type is tested before the cast, since only mouse events may be read as QMouseEvent.
// Label3 needs no flag like bannerLinked_: its filter is installed only when there is a site to
// open. The event is passed on to the base class, so the labels still receive it.
bool Taboutfrm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == banner && bannerLinked_) bannerClick();
    if (watched == Label3) Label3Click();
  }
  return QDialog::eventFilter(watched, event);
}

void Taboutfrm::SpeedButton1Click() { accept(); }

void Taboutfrm::bannerClick() { platform::ShellOpen(platform::ToQ(config_.BookAboutBannerUrl)); }

void Taboutfrm::Label3Click() {
  QString site = ToolMakerSite();
  if (!site.isEmpty()) platform::ShellOpen(site);
}

// The box lives on the stack and is destroyed on return, before the form that is its parent and
// whose Config it refers to.
void btnaboutClick(TForm1& form) {
  Taboutfrm box(form.Config, &form);
  platform::CurrentDialogs().RunModal(box);
}

}  // namespace core
