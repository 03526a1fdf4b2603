/*
 * Turns a stored Windows colour number into a QColor: a set top bit sends the low byte through a
 * palette lookup, otherwise the three low bytes are the colour itself.
 */
#include "platform/qtext.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform {
namespace {

QColor SystemColor(int index) {
  const QPalette palette = QGuiApplication::palette();
  switch (index) {
    case 5: return palette.color(QPalette::Base);             // window background
    case 8: return palette.color(QPalette::Text);             // window text
    case 13: return palette.color(QPalette::Highlight);
    case 14: return palette.color(QPalette::HighlightedText);
    case 15: return palette.color(QPalette::Button);          // button face
    case 18: return palette.color(QPalette::ButtonText);
    default: return palette.color(QPalette::Window);
  }
}

}  // namespace

QColor WinColor(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  if (v & 0x80000000u) return SystemColor(static_cast<int>(v & 0xFF));
  // Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0. Bits 24 to 30 are
  // ignored.
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

}  // namespace platform
