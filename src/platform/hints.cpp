#include "platform/hints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace platform {

namespace {

int showAfter = 700;
int hideAfter = -1;

// Qt asks the style how long to wait before a hint.
class HintStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return showAfter;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// How long a hint stays is only given per showText call, so plain widget
// hints are shown here with our duration.
class HintDuration : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip || hideAfter <= 0 || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->toolTip().isEmpty()) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), hideAfter);
    return true;
  }
};

}  // namespace

void SetHintTiming(int showAfterMs, int hideAfterMs) {
  showAfter = showAfterMs;
  hideAfter = hideAfterMs;
  if (!qApp) return;
  if (!dynamic_cast<HintStyle*>(QApplication::style())) QApplication::setStyle(new HintStyle);
  static HintDuration* filter = nullptr;
  if (!filter) {
    filter = new HintDuration(qApp);
    qApp->installEventFilter(filter);
  }
}

}  // namespace platform
