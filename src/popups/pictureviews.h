// The picture popups' two views: a still picture, or the frames of an
// animated GIF (for the extension ".gif", compared exactly). Only one shows.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QLabel>
#include <QMovie>
#include <QSize>
#include <memory>
#include <string>

namespace popups {

class PictureViews {
 public:
  // Makes `ie` and `iem` as children of `parent`, with the popup's hint and
  // hand cursor.
  void Create(QWidget* parent);
  ~PictureViews();
  // Loads the picture and returns its size (of frame 0 for a GIF); empty
  // when it does not decode. A GIF starts playing.
  QSize Load(std::string bytes, const std::string& ext);
  // Places the visible view.
  void SetGeometry(const QRect& r);
  bool Animated() const { return movie_ != nullptr; }

  QLabel* ie = nullptr;
  QLabel* iem = nullptr;

 private:
  QByteArray bytes_;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QMovie> movie_;
};

}  // namespace popups
