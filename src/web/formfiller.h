// Tformfillerfrm, "FormFiller Browser": a page with a side panel of up to 20
// snippets the reader keeps for web forms ("FORMFILLER="). Edit types a
// snippet once; Paste puts it into the page's focused field. The snippets
// live in a ".sec" file of the data folder (seccodec.h), saved on close.
// Kept for the run, shown non-modally.
#pragma once

#include <string>
#include <vector>

#include "web/browserbase.h"
#include "web/logic/seccodec.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace web {

class Tformfillerfrm : public TBrowserBase {
  Q_OBJECT
 public:
  Tformfillerfrm(QWidget* parent, std::string dataFolder);

  // url, "URL:YES", "CLOSE:YES", section spec (file, then labels; 0xE7 apart).
  void FormInit(const std::string& url, const std::string& urlCaption, const std::string& closeFlag,
                const std::string& sectionSpec);

  void DoSections(const std::string& labelText);
  void LoadSectionValues();
  void SaveSectionValues();
  void SetupButtons();
  void RemoveAllButtons();
  void BtnEditClicked(QToolButton* sender);
  void BtnCopyPasteClicked(QToolButton* sender);

  const Snippets& Values() const { return values_; }
  const Snippets& Labels() const { return labels_; }

  QToolButton *btnhome, *btnback, *btnfor, *btnstop, *btnrefresh, *btnexit;
  QWidget* Panel2;
  QScrollArea* Panel2Scroll;  // Panel2 scrolls in it when its snippets are taller than the window
  QLabel* Label1;

 protected:
  void OnBeforeNavigate(const QUrl& url) override;
  void OnCommandStateChange(int command, bool enable) override;
  void OnClose() override;

 private:
  void ActivateBrowser();

  std::string sectionFile_;
  Snippets labels_;
  Snippets values_;
  std::string lastUrl_;
  bool captionFlag_ = false;
  bool blankOnClose_ = false;
};

}  // namespace web
