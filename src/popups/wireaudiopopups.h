// Plugs the book's audio, the slideshow and the audio, picture and text
// popups into the main form.
#pragma once

namespace core {
class TForm1;
}

namespace popups {

void WireAudioAndPopups(core::TForm1& form);

}  // namespace popups
