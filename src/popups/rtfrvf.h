// The document popup: an RTF or RVF member in the rich-text view, sized from
// the screen (docwindow.h), placed by the position code; web links open
// through the shell.
#pragma once

#include <QDialog>
#include <QLabel>
#include <string>

#include "base/streams.h"
#include "textview/TextView.h"
#include "rvf/RVStyle.h"

namespace popups {

// The body both document popups share: caption, the view filling the client
// area over the style sheet RVStyle1, the size rule and the placement.
class DocumentForm : public QDialog {
  Q_OBJECT
 public:
  DocumentForm(QWidget* mainForm, const char* caption);
  ~DocumentForm() override;

  // Web links of the document open through the shell.
  void rvJump(int jumpId);

  rvf::TRVStyle RVStyle1;
  textview::TRichText* rv = nullptr;

 protected:
  void SizeAndPlace(bool tall, int pos);
  void showEvent(QShowEvent* event) override;

 private:
  int pos_ = -1;
};

class Trtfrvffrm : public DocumentForm {
  Q_OBJECT
 public:
  explicit Trtfrvffrm(QWidget* mainForm = nullptr);
  // ".rtf" loads RTF, ".rvf" RVF; anything else leaves the view empty.
  bool LoadDocument(base::MemoryStream& document, const std::string& ext, bool tall, int pos);
  // Whether the shown document is cut short (RTF or RVF nested deeper than
  // its reader goes); a line under the view then tells the reader.
  bool DocumentCut() const;

  QLabel* lblcut = nullptr;
};

}  // namespace popups
