// What the document windows share: the window size rule, the link rule,
// the view's settings, and the audio bar's Close button.
//
// Size rule of the document popups: P = 50 on a screen exactly 800 pixels
// wide, else 40; width = trunc(screen width / 100 * P), height likewise; the
// tall flag makes the height trunc(screen height / 100 * 80). Computed in
// long double, as the boundaries differ in double.
//
// Link rule: the clicked jump's item tag, lower-cased, holding "http:" or
// "https:" is opened as written through the shell; any other tag is ignored.
#pragma once

#include <QSize>
#include <functional>
#include <string>

class QWidget;

namespace richview {
class TRichText;
}

namespace popups {

// The screen the size rule measures. Tests fake screens with a provider;
// nullptr restores the primary screen's size.
QSize ScreenSize();
void SetScreenSizeProvider(std::function<QSize()> provider);

QSize DocumentWindowSize(QSize screen, bool tall);

bool IsWebLink(const std::string& tag);
// The link handling of every document window (rvJump); true when the tag
// went to the shell.
bool OpenJump(richview::TRichText& view, int jumpId);

// The options every document window gives its view: string tags and the
// viewer's RVF options.
void SetupDocumentView(richview::TRichText& view);

// Keeps `close` as far from the bar's right edge as `first` is from its left.
void KeepCloseButtonPlace(QWidget& bar, QWidget& first, QWidget& close);

}  // namespace popups
