// A book with real OGG members, started on a wired main form.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "audio/oggfixture.h"
#include "core/Unit1.h"
#include "core/bookaudio.h"
#include "book/settings.h"
#include "popups/wirepopups.h"
#include "screens/screenbook.h"
#include "support/bookbuilder.h"
#include "support/qt/installedbook.h"
#include "support/qt/recording_dialogs.h"

namespace audiotest {

// Installs a book into a temporary folder, wires audio and popups to a main form and starts it, so
// tests can drive both. Wiring comes before FormCreate, and `prepare` runs between them. The form
// is declared after dir and dialogs and is therefore destroyed before them; audio is a plain
// pointer that owns nothing. If start-up throws, the destructor doesn't run, so FormClose is not
// called.
struct AudioBook {
  testsupport::TempDir dir;
  testsupport::RecordingDialogs dialogs;
  std::unique_ptr<core::TForm1> form;
  core::BookAudio* audio = nullptr;

  // `prepare` may change the wiring before start-up.
  explicit AudioBook(const testsupport::BookBuilder& book,
                     const std::function<void(core::TForm1&)>& prepare = {}) {
    form = std::make_unique<core::TForm1>(testsupport::InstallBook(book, dir));
    core::WireBookAudio(*form);
    popups::WirePopups(form->Targets, form->Context());
    audio = core::BookAudioOf(*form);
    if (prepare) prepare(*form);
    if (!form->FormCreate()) throw std::runtime_error("start-up failed");
  }
  ~AudioBook() {
    if (form) form->FormClose();
  }
};

// A missing track counts as Stopped, so tests can ask about a screen without one.
inline platform::AudioState StateOf(platform::AudioStream* s) {
  return s ? s->IsActive() : platform::AudioState::Stopped;
}

}  // namespace audiotest
