#include "core/Unit2.h"

#include <QPointer>
#include <QToolTip>

#include "ui/Ticker.h"
#include "core/Unit1.h"
#include "platform/jpeg/jpegdecode.h"
#include "platform/qtext.h"

namespace core {
using namespace ::book;
using namespace ::ui;

TForm2* Form2 = nullptr;

TForm2::TForm2(TForm1& main, QWidget* container) : QWidget(container), main_(main) {
  // The view fills its container, as a form shown in a form container does:
  // the picture above, centred on its own background colour, and the ticker
  // along the whole bottom edge.
  const QSize area = container ? container->size() : QSize(700, 524);
  constexpr int kTickerHeight = 17;
  setFixedSize(area);
  ie = new platform::ImageView(this);
  ie->setGeometry(0, 0, area.width(), area.height() - kTickerHeight);
  ticker = new ui::TTicker(this);
  ticker->setGeometry(0, area.height() - kTickerHeight, area.width(), kTickerHeight);
  ticker->setCursor(Qt::PointingHandCursor);
  // Design values: yellow strip, black 13-pixel Arial for every piece (the
  // text, "#" highlights and the "+++" between texts), half-second fades,
  // scrolling.
  QFont font("Arial");
  font.setPixelSize(13);
  ticker->SetTopColorFrom(0x00FFFF);
  ticker->SetTopFont(ui::TextFont{font, Qt::black});
  ticker->SetTopHighlighterFont(ui::TextFont{font, Qt::black});
  ticker->SetTopSeparatorFont(ui::TextFont{font, Qt::black});
  ticker->SetTopHighlighterToken("#");
  ticker->SetTopSeparator("+++");
  ticker->SetTopFadeTime(500);
  ticker->SetDrawingStyle(ui::TDrawingStyle::dsScrollHorizontal);
  ie->onClick = [this](QPoint p) { ieClick(p); };
  ie->onMouseMove = [this](QPoint p) { ieMouseMove(p); };
  FormCreate();
}

void TForm2::FormCreate() {
  // The wheel does nothing: hit-testing assumes an unzoomed picture.
}

QImage TForm2::Picture() const { return platform::DecodePicture(pictureBytes); }

int TForm2::HotspotAt(QPoint pos) const {
  QPoint p = ie->ViewToPicture(pos);
  for (size_t i = 0; i < hotspots.size(); ++i)
    if (HotspotContains(hotspots[i], p.x(), p.y())) return static_cast<int>(i);
  return -1;
}

void TForm2::ieClick(QPoint pos) {
  int i = HotspotAt(pos);
  if (i < 0) return;
  ActionParameters a = GetActionParameters(hotspots[static_cast<size_t>(i)].action);
  // The action may replace this view (a screen jump): nothing of `this` is
  // touched after it.
  main_.ProcessClickPara(a.clickKind, a.clickParam, a.clickPos);
}

void TForm2::ieMouseMove(QPoint pos) {
  int hit = HotspotAt(pos);
  auto& objects = ie->Objects();
  for (size_t i = 0; i < objects.size(); ++i)
    objects[i].penColor = platform::WinColor(static_cast<int>(i) == hit ? main_.Config.HotspotActiveColor
                                                                        : main_.Config.HotspotInactiveColor);
  ie->ObjectsChanged();
  if (hit < 0) {
    ie->setCursor(Qt::ArrowCursor);
    QToolTip::hideText();
    main_.HoverLatch = -1;
    ie->setToolTip(QString());
    return;
  }
  ie->setCursor(Qt::PointingHandCursor);
  if (main_.HoverLatch == hit) return;
  main_.HoverLatch = hit;
  ActionParameters a = GetActionParameters(hotspots[static_cast<size_t>(hit)].action);
  main_.ProcessOverPara(a.overKind, a.overParam, a.overPos);
}

}  // namespace core
