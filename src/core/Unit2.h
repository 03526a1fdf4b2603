// The screen view: one per shown screen, inside the main form's container.
// Its picture with the hotspots drawn over it fills the view above the
// ticker; a click runs the first hotspot under the pointer, and entering a
// hotspot runs its over action once (HoverLatch).
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "book/actions.h"
#include "platform/ImageView.h"

namespace ui {
class TTicker;
}

namespace core {

class TForm1;

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  TForm2(TForm1& main, QWidget* container);

  void FormCreate();

  // Handlers of the image view, in view coordinates.
  void ieClick(QPoint pos);
  void ieMouseMove(QPoint pos);

  // The first hotspot whose region holds the view point, or -1.
  int HotspotAt(QPoint pos) const;

  // The whole picture, decoded from its bytes on demand (print, copy).
  QImage Picture() const;

  platform::ImageView* ie = nullptr;
  std::string pictureBytes;
  ui::TTicker* ticker = nullptr;
  std::vector<book::Hotspot> hotspots;  // parallel to ie->Objects()

 private:
  TForm1& main_;
};

// The latest screen view.
extern TForm2* Form2;

}  // namespace core
