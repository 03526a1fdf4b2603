// What the document windows share: the window size rule and the audio bar's
// Close button. Their views' settings and link rule are textview's
// (viewerrules.h), which other windows showing a document use too.
//
// Size rule of the document popups: P = 50 on a screen exactly 800 pixels
// wide, else 40; width = trunc(screen width / 100 * P), height likewise; the
// tall flag makes the height trunc(screen height / 100 * 80). Computed in
// long double, as the boundaries differ in double.
#pragma once

#include <QSize>
#include <functional>
#include <string>

class QWidget;

namespace popups {

// The screen the size rule measures. Tests fake screens with a provider;
// nullptr restores the primary screen's size.
QSize ScreenSize();
void SetScreenSizeProvider(std::function<QSize()> provider);

QSize DocumentWindowSize(QSize screen, bool tall);

// Keeps `close` as far from the bar's right edge as `first` is from its left.
void KeepCloseButtonPlace(QWidget& bar, QWidget& first, QWidget& close);

}  // namespace popups
