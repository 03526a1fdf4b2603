/*
 * Shows an RTF or RVF document in a dialog whose rich-text view draws on a style sheet held by the
 * dialog itself. The shared base makes the view and routes its jumps; the derived form lays the
 * view out above a notice line. A load sizes the window and stores the position code, reads the
 * bytes, updates the notice and then formats the view. The stored position is applied only when
 * the window is shown.
 */
#include "popups/rtfrvf.h"

#include <QVBoxLayout>

#include "popups/docwindow.h"
#include "textview/viewerrules.h"
#include "ui/placement.h"

namespace popups {

namespace {
const char* const kCutNotice =
    "This document is nested too deeply to be shown in full: its innermost parts are left out.";
}  // namespace

DocumentForm::DocumentForm(QWidget* mainForm, const char* caption) : QDialog(mainForm) {
  setWindowTitle(caption);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(560, 474);
  rv = new textview::TRichText(&RVStyle1, this);
  textview::SetupDocumentView(*rv);
  rv->OnJump = [this](int id) { rvJump(id); };
}

DocumentForm::~DocumentForm() = default;

void DocumentForm::rvJump(int jumpId) { textview::OpenJump(*rv, jumpId); }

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
  layout->setSpacing(0);
  layout->addWidget(rv, 1);
  lblcut = new QLabel(kCutNotice, this);
  lblcut->setWordWrap(true);
  lblcut->setContentsMargins(6, 4, 6, 4);
  // A hidden widget takes no room in the layout, so the view fills the window until a cut document
  // brings the notice up.
  lblcut->hide();
  layout->addWidget(lblcut);
}

bool Trtfrvffrm::DocumentCut() const { return rv->DocumentCut(); }

bool Trtfrvffrm::LoadDocument(base::MemoryStream& document, const std::string& ext, bool tall, int pos) {
  SizeAndPlace(tall, pos);
  if (ext == ".rtf") {
    rv->LoadRTF(document.Bytes());
  } else if (ext == ".rvf") {
    // The RVF reader is handed the stream itself, so it is rewound first; the RTF branch takes the
    // whole byte string and needs no rewind.
    document.SetPosition(0);
    rv->LoadRVFStream(document);
  }
  lblcut->setVisible(DocumentCut());
  rv->Format();
  return true;
}

}  // namespace popups
