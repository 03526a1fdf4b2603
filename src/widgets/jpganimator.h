// The JPEG animator: a borderless window showing pictures of the book one
// after another at a fixed interval, round and round, until the reader
// clicks it. Each picture is read from the archive in a session of its own.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>

#include "widgets/animatorparam.h"

class QLabel;

namespace widgets {

class Tjpganimatorfrm : public QDialog {
  Q_OBJECT
 public:
  // `read` fetches a member's bytes; false when the book does not hold it.
  using MemberReader = std::function<bool(const std::string& name, std::string& bytes)>;
  explicit Tjpganimatorfrm(MemberReader read, QWidget* parent = nullptr);

  // Codes 0 to 8 place the window; the others leave it at its own corner.
  void FormInit(const std::string& param, int pos);
  void DisplayImage();
  void Timer1Timer();

  const AnimatorParam& Param() const { return param_; }
  int64_t Index() const { return index_; }
  // The picture on show, at the size it was decoded; null before the first.
  const QImage& Shown() const { return shown_; }

  QLabel* ie = nullptr;
  QTimer Timer1;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void done(int result) override;

 private:
  void Present();

  MemberReader read_;
  AnimatorParam param_;
  int64_t index_ = 0;
  QImage shown_;
};

}  // namespace widgets
