// Text from a book on its way to the screen. A label, a tooltip or a text box
// shows only so much of it, and Qt lays out a long unbroken word in a box
// that wraps "at word boundaries, else anywhere" in time that grows with the
// square of its length: a few megabytes froze the engine for minutes.
// Everything a book writes into a label or text box goes through here.
#pragma once

#include <QString>
#include <QTextOption>
#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

// A label or a tooltip: one or a few lines.
constexpr size_t kMaxLabelTextBytes = 1024;
// A scrolling text box (the text popups).
constexpr size_t kMaxBoxTextBytes = 64 * 1024;
// Words longer than this make a text box wrap anywhere.
constexpr size_t kLongestWrappedWord = 256;

// The first `maxBytes` bytes of `text`, ending in "..." when cut.
std::string BoundedText(std::string_view text, size_t maxBytes);

// Windows-1252 text for a label or tooltip, bounded.
QString LabelText(std::string_view text);

// How a text box should wrap `text`: at word boundaries while every word is
// short, anywhere once one is not, so that its layout stays linear.
QTextOption::WrapMode WrapModeFor(const QString& text);

}  // namespace ui
