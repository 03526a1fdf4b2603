// The rich-text view every window that shows a document uses: it holds the
// document model (rvf::TCustomRichText with its style sheet, options,
// colour, background and margins), loads RVF, RTF and plain text into it,
// and shows it read-only through a QTextDocument (see RVTextLayout.h).
// Readers select text (a double click selects a word) and copy it as plain
// and rich text; a click on a link reports its jump number through OnJump,
// and LocateJump maps that number to the item, as the windows' link handlers
// expect.
//
// The document's background colour fills the view; its background picture
// is drawn stretched, tiled (fixed or scrolling with the text), centred or
// in a corner, as its style says.
//
// Format() shows the first page at once and converts the rest of a large
// document in slices while the window is already usable; FinishFormatting()
// completes it at once.
//
// The text between the margins is as wide as the window allows, but at
// least the control's MinTextWidth (the view then scrolls sideways) and at
// most its MaxTextWidth (when above 0); an RVF layout section sets both.
#pragma once

#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/streams.h"
#include "textview/RVTextLayout.h"
#include "rvf/RichText.h"

namespace textview {

class TRichText : public QTextBrowser {
  Q_OBJECT
 public:
  // `style` belongs to the caller (the window's style sheet); null makes one.
  explicit TRichText(rvf::TRVStyle* style = nullptr, QWidget* parent = nullptr);
  ~TRichText() override;

  rvf::TCustomRichText& Control() { return control_; }
  rvf::TRVRootData& RVData() { return control_.RVData(); }
  rvf::TRVStyle& Style() { return *control_.Style; }

  // Loading replaces the document; Format() shows it.
  bool LoadRVFStream(base::Stream& s) {
    rtfWarnings_ = 0;
    return control_.LoadRVFStream(s);
  }
  bool LoadRVFFile(const std::string& fileName) {
    rtfWarnings_ = 0;
    control_.ReadCut = false;  // a file that does not open is not read at all
    return control_.LoadRVFFile(fileName);
  }
  bool LoadRTF(std::string_view bytes);
  // What the last RTF load left out (rtf::TRTFReadWarning bits); 0 after
  // any other load.
  uint32_t RTFReadWarnings() const { return rtfWarnings_; }
  // Whether the loaded document is shown cut short: RTF nested deeper than
  // its reader goes, or RVF whose note texts or cells nest deeper than reads
  // go.
  bool DocumentCut() const;
  // Windows-1252 lines in one text style and one paragraph style.
  void LoadText(std::string_view bytes, int styleNo, int paraNo);
  void Clear();

  void Format();
  void FinishFormatting();
  bool Formatting() const { return timer_.isActive(); }

  // The item of a jump number that OnJump reported; false for none.
  bool LocateJump(int jumpId, rvf::TCustomRVData*& document, int& itemNo) const;
  std::function<void(int jumpId)> OnJump;
  int JumpCount() const { return int(layout_.Jumps().size()); }

  // Clicks a link the way the mouse does (for the windows' own tests).
  void ClickJump(int jumpId);
  // The shown text, as plain text (note texts included).
  QString PlainText() const { return document()->toPlainText(); }

 private:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void ApplyTextWidth();
  void Slice();
  void Anchor(const QUrl& url);
  void ApplyBackground();

  std::unique_ptr<rvf::TRVStyle> ownStyle_;
  rvf::TCustomRichText control_;
  RVTextLayout layout_;
  QTimer timer_;
  QImage background_;  // the document's background picture, when it has one
  uint32_t rtfWarnings_ = 0;
};

}  // namespace textview
