// The one seam through which the engine shows message boxes, asks for input
// and runs modal windows. The program uses the real Qt dialogs; tests install
// their own Dialogs to read the texts and answer.
#pragma once

#include <QString>
#include <memory>

class QDialog;
class QInputDialog;
class QWidget;

namespace platform {

enum class BoxKind { Error, Information, Warning, Plain };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void Message(BoxKind kind, const QString& caption, const QString& text) = 0;
  // The standard input box; false when cancelled.
  virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) = 0;
  // Runs `dialog` modally and returns its result code.
  virtual int RunModal(QDialog& dialog) = 0;
};

// The input box the real dialogs show: as wide as its caption needs in a
// title bar and its prompt in the box, so that both stand whole.
std::unique_ptr<QInputDialog> MakeInputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                           bool masked);

// The client width a window needs for `caption` to stand whole in its title
// bar, beside the icon and buttons a window manager puts there.
int CaptionWidth(const QString& caption);

Dialogs& CurrentDialogs();
// Installs `dialogs` (not owned); nullptr restores the real ones.
void SetDialogs(Dialogs* dialogs);

// The caption of the engine's message boxes and the tray icon's hint:
// "Vantle 2 Engine" until start-up names the program after its executable.
// It is ours, not Qt's display name, which Qt would append to every title.
const QString& ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Shorthands over CurrentDialogs() with the application title as caption.
void ErrorBox(const QString& text);
void InfoBox(const QString& text);

}  // namespace platform
