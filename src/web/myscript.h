// Tmyscriptfrm, "Script Generator": adds the book author's script parts to a
// web page of the reader's own ("SCRIPT="). The page is downloaded or picked
// from disk into "<data>/Source Files"; the modified copy goes to
// "<data>/<program>_scripts". The file the reader picked is never changed,
// and nothing is written outside those two folders or under a name that is
// not bare. The page edits themselves are scriptinsert.h. Made per action,
// shown modally.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "ui/windowcontext.h"
#include "web/logic/scriptinsert.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace web {

class Tmyscriptfrm : public QDialog {
  Q_OBJECT
 public:
  Tmyscriptfrm(QWidget* parent, const ui::WindowContext& context, std::string agent);
  void FormInit(const std::string& param, int pos);

  void btndownloadClick();
  void btnharddiskClick();
  void SpeedButton1Click();  // Insert Scripts
  void SpeedButton2Click();  // Preview

  // The design-mode step: the page file in, the edited text out ("" when
  // cancelled). The window opens Thtmleditfrm; tests may answer instead.
  std::function<std::string(const std::string& pagePath)> EditForDisplay;
  // The open-file dialog; returns "" when cancelled.
  std::function<QString()> ChooseFile;

  const std::string& ScriptsFolder() const { return scriptsFolder_; }
  const std::string& SourceFolder() const { return sourceFolder_; }

  QLabel* lbllocation;
  QLineEdit* eddownloaded;
  QPushButton* btndownload;
  QLineEdit* edharddisk;
  QPushButton* btnharddisk;
  QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3;
  QPlainTextEdit* memofiles;

 private:
  // The display part, through the design-mode page; the text unchanged when
  // the reader cancels.
  PageText InsertForDisplay(const std::string& page);

  ui::WindowContext context_;
  std::string agent_;
  ScriptParts parts_;
  std::string scriptsFolder_;
  std::string sourceFolder_;
};

}  // namespace web
