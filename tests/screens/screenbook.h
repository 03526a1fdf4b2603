// A book of real JPEG screens for the screen and dispatch tests.
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "core/Unit1.h"
#include "book/settings.h"
#include "support/bookbuilder.h"
#include "support/qt/installedbook.h"
#include "support/qt/recording_dialogs.h"

namespace screentest {

// A 700 x 524 JPEG of one colour, with an optional comment segment holding
// `comment` byte for byte.
inline std::string Jpeg(QColor color, const std::string& comment = {}, QColor bottomLeft = QColor()) {
  QImage img(700, 524, QImage::Format_RGB32);
  img.fill(color);
  if (bottomLeft.isValid())
    for (int y = 500; y < 524; ++y)
      for (int x = 0; x < 24; ++x) img.setPixelColor(x, y, bottomLeft);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPG", 95);
  std::string out(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (!comment.empty()) {
    size_t len = comment.size() + 2;
    std::string seg = "\xFF\xFE";
    seg += static_cast<char>(len >> 8);
    seg += static_cast<char>(len & 0xFF);
    out.insert(2, seg + comment);
  }
  return out;
}

// Installs a book and runs the main form's start-up on it.
struct Running {
  testsupport::TempDir dir;
  testsupport::RecordingDialogs dialogs;
  std::unique_ptr<core::TForm1> form;
  // `wire` plugs modules in before start-up, as the program's entry does.
  explicit Running(const testsupport::BookBuilder& book, const std::function<void(core::TForm1&)>& wire = {}) {
    form = std::make_unique<core::TForm1>(testsupport::InstallBook(book, dir));
    if (wire) wire(*form);
    if (!form->FormCreate()) throw std::runtime_error("start-up failed");
  }
};

}  // namespace screentest
