#include "popups/rtfrvf.h"

#include <QVBoxLayout>

#include "popups/docwindow.h"
#include "richview/viewerrules.h"
#include "ui/placement.h"

namespace popups {

DocumentForm::DocumentForm(QWidget* mainForm, const char* caption) : QDialog(mainForm) {
  setWindowTitle(caption);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(560, 474);
  rv = new richview::TRichText(&RVStyle1, this);
  richview::SetupDocumentView(*rv);
  rv->OnJump = [this](int id) { rvJump(id); };
}

DocumentForm::~DocumentForm() = default;

void DocumentForm::rvJump(int jumpId) { richview::OpenJump(*rv, jumpId); }

void DocumentForm::SizeAndPlace(bool tall, int pos) {
  resize(DocumentWindowSize(ScreenSize(), tall));
  pos_ = pos;
}

void DocumentForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Popup);
}

Trtfrvffrm::Trtfrvffrm(QWidget* mainForm) : DocumentForm(mainForm, "RTF/RVF Display") {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(rv);
}

bool Trtfrvffrm::LoadDocument(base::MemoryStream& document, const std::string& ext, bool tall, int pos) {
  SizeAndPlace(tall, pos);
  if (ext == ".rtf") {
    rv->LoadRTF(document.Bytes());
  } else if (ext == ".rvf") {
    document.SetPosition(0);
    rv->LoadRVFStream(document);
  }
  rv->Format();
  return true;
}

}  // namespace popups
