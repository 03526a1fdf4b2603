// Message and progress windows.
#include "widgets/tzmsgwindows.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "base/cp1252.h"
#include "ui/placement.h"

namespace widgets {

// Remembers the window that is active at construction, before this box is ever shown; later calls
// centre over it. The QPointer turns null if that window is destroyed first.
TzMsgWindow::TzMsgWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      activeForm_(QApplication::activeWindow()) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::yellow);
  setPalette(pal);
  panel_ = new QLabel(this);
  panel_->setTextFormat(Qt::PlainText);  // names of tables and fields, as they stand
  panel_->setFrameStyle(QFrame::Box | QFrame::Plain);
  panel_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(panel_);
  // Starts as small as it can, so the first ShowText finds the box too small and goes on to size,
  // place and show it.
  resize(0, 0);
}

void TzMsgWindow::ShowText(const std::string* text) {
  // A null text keeps the last one and only redraws it.
  if (text) text_ = QString::fromStdString(base::Cp1252ToUtf8(*text));
  const QFontMetrics fm(font());
  int height = fm.height() + 30;
  int width = fm.horizontalAdvance(text_) + 30;
  const bool captioned = !windowTitle().isEmpty();
  const Qt::WindowFlags wanted = captioned ? (Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint)
                                           : (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Compares just the two flags that tell the styles apart, because setWindowFlags hides a visible
  // window and should run only on a real change.
  const bool borderChanged = (windowFlags() & (Qt::FramelessWindowHint | Qt::WindowTitleHint)) !=
                             (wanted & (Qt::FramelessWindowHint | Qt::WindowTitleHint));
  if (borderChanged) setWindowFlags(wanted);
  if (captioned) {
    height += style()->pixelMetric(QStyle::PM_TitleBarHeight);
    width = std::max(width, QFontMetrics(QFont()).horizontalAdvance(windowTitle()) + 60);
  }
  // A text that fits leaves size and place alone: a box 230 wide stays put for a text needing 180
  // and is resized and centred again for one needing 300.
  if (this->width() < width || this->height() < height || borderChanged) {
    resize(width, height);
    QRect over = activeForm_ ? activeForm_->frameGeometry()
                             : (screen() ? screen()->availableGeometry() : QRect(0, 0, width, height));
    ui::PlaceFrame(*this, [over](QSize frame) { return ui::CenterOver(over, frame); });
    show();
  }
  panel_->setText(text_);
  panel_->repaint();
  // Lets the box be drawn while the caller stays busy; other handlers may run before this returns.
  QApplication::processEvents();
}

TzProgressWindow::TzProgressWindow(QWidget* owner, const std::string& caption) : window_(owner) {
  // The caption must be set before ShowText, which picks the titled style by it.
  window_.setWindowTitle(QString::fromStdString(base::Cp1252ToUtf8(caption)));
  window_.ShowText(&bars_.Text());
}

void TzProgressWindow::Step() {
  bars_.Step();
  window_.ShowText(&bars_.Text());
}

std::unique_ptr<dbase::TTzMsg> QtMessageWindows::CreateMessage() { return std::make_unique<TzMsgWindow>(owner_); }

std::unique_ptr<dbase::TTzProgress100> QtMessageWindows::CreateProgress(const std::string& caption) {
  return std::make_unique<TzProgressWindow>(owner_, caption);
}

}  // namespace widgets
