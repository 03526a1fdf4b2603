// Plugs the file and shell actions, the download, the web-page check, the
// exit-up check and the About button into the main form.
#pragma once

class QPushButton;

namespace core {

class TForm1;

// Fills the form's targets for these actions and its exit-up service, and
// adds the About button to its button bar.
void WireCoreActions(TForm1& form);

// The About button WireCoreActions added, or nullptr.
QPushButton* AboutButton(TForm1& form);

}  // namespace core
