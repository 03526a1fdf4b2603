// The sample book installed beside a stub executable, started and wired as
// the program wires it, with message boxes recorded and the shell's opener
// replaced so that nothing is launched.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/streams.h"
#include "core/Unit1.h"
#include "core/Unit2.h"
#include "main/wiring.h"
#include "platform/shell.h"
#include "support/bookbuilder.h"
#include "support/qt/recording_dialogs.h"

namespace samplebook {

// The web windows keep one profile for the whole process, in "webprofile"
// of the data folder they are first given, and the web engine writes there
// until the application ends: a folder that holds it is removed only at
// exit, after the application.
inline void KeepUntilExit(std::shared_ptr<testsupport::TempDir> folder) {
  static std::vector<std::shared_ptr<testsupport::TempDir>> kept;
  kept.push_back(std::move(folder));
}

struct Sample {
  std::shared_ptr<testsupport::TempDir> folder = std::make_shared<testsupport::TempDir>();
  testsupport::TempDir& dir = *folder;
  testsupport::RecordingDialogs dialogs;
  std::unique_ptr<core::TForm1> form;
  Sample() {
    std::filesystem::copy_file(SAMPLE_BOOK, dir.File("book.zip"));
    base::WriteWholeFile(dir.File("vantle"), "stub");
    core::StartupEnvironment env;
    env.exePath = dir.File("vantle");
    env.appDataFolder = dir.File("appdata");
    env.screenWidth = 1280;
    env.isRunningFromCD = 0;
    form = std::make_unique<core::TForm1>(env);
    app::WireAll(*form);
    platform::SetShellOpener([](const QString&) { return true; });
    if (!form->FormCreate()) throw std::runtime_error("the sample book did not start");
  }
  ~Sample() {
    platform::SetShellOpener(nullptr);
    if (std::filesystem::exists(dir.File("webprofile"))) KeepUntilExit(folder);
  }
  // Clicks the first hotspot of the shown screen whose action line holds `text`.
  bool Click(const std::string& text) {
    core::TForm2* v = form->View();
    for (const auto& h : v->hotspots)
      if (h.action.find(text) != std::string::npos) {
        v->ieClick(v->ie->PictureOffset() + QPoint(h.left + h.width / 2, h.top + h.height / 2));
        return true;
      }
    return false;
  }
};

}  // namespace samplebook
