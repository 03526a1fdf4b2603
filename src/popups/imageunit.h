// The picture popup: one picture, or an animated GIF, in a borderless window
// the size of the picture plus 2; a click anywhere closes it. The window
// effect plays as it appears and before it goes.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDialog>
#include <QLabel>
#include <QMovie>
#include <memory>
#include <string>

#include "base/streams.h"

namespace popups {

class Timageform : public QDialog {
  Q_OBJECT
 public:
  explicit Timageform(QWidget* mainForm = nullptr);
  ~Timageform() override;

  // `ext` comes lower-cased; only ".gif" animates.
  bool LoadImageStream(base::MemoryStream& picture, const std::string& ext, int pos);
  // The extension is taken from the path and lower-cased.
  bool LoadImageFile(const std::string& path, int pos);

  // True when the picture did not decode: there is nothing to show.
  bool Empty() const { return pictureSize_.isEmpty(); }
  QSize PictureSize() const { return pictureSize_; }
  bool Animated() const { return movie_ != nullptr; }

  QLabel* ie = nullptr;   // a still picture
  QLabel* iem = nullptr;  // the frames of an animated GIF

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool Load(std::string bytes, const std::string& ext, int pos);

  int pos_ = -1;
  QSize pictureSize_;
  QByteArray bytes_;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QMovie> movie_;
  bool closing_ = false;
};

}  // namespace popups
