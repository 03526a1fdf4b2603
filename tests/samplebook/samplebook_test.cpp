// The bundled sample book, as the README's first command shows it: every
// screen opens with its picture and hotspots, and its actions work.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <filesystem>
#include <set>

#include "base/streams.h"
#include "core/Unit1.h"
#include "core/Unit2.h"
#include "core/copytextclip.h"
#include "main/wiring.h"
#include "platform/shell.h"
#include "popups/imageaudio.h"
#include "richview/RichView.h"
#include "support/bookbuilder.h"
#include "support/qt/recording_dialogs.h"

namespace fs = std::filesystem;

namespace {

struct Sample {
  testsupport::TempDir dir;
  testsupport::RecordingDialogs dialogs;
  std::unique_ptr<core::TForm1> form;
  Sample() {
    fs::copy_file(SAMPLE_BOOK, dir.File("book.zip"));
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
  ~Sample() { platform::SetShellOpener(nullptr); }
  // Clicks the first hotspot whose action line holds `text`.
  bool Click(const std::string& text) {
    core::TForm2* v = form->View();
    for (const auto& h : v->hotspots)
      if (h.action.find(text) != std::string::npos) {
        QPoint p = v->ie->PictureOffset() + QPoint(h.left + h.width / 2, h.top + h.height / 2);
        v->ieClick(p);
        return true;
      }
    return false;
  }
};

}  // namespace

TEST(SampleBook, EveryScreenShowsItsPictureAndHotspots) {
  Sample s;
  auto& f = *s.form;
  EXPECT_EQ(f.Config.BookTitle, "The Vantle Sample Book");
  ASSERT_GE(f.Config.PageNames.size(), 8u);
  std::set<std::string> groups(f.Config.TocGroups.begin(), f.Config.TocGroups.end());
  EXPECT_GE(groups.size(), 3u);  // the top level and at least two groups
  EXPECT_TRUE(fs::exists(s.dir.File("sample.ckl")));
  f.btnstartClick();
  for (size_t i = 0; i < f.Config.PageNames.size(); ++i) {
    f.CurrentPage = static_cast<int>(i);
    f.DisplayPage(f.CurrentPage);
    EXPECT_TRUE(f.View()->ie->HasPicture()) << f.Config.PageNames[i];
    EXPECT_FALSE(f.View()->hotspots.empty()) << f.Config.PageNames[i];
  }
}

TEST(SampleBook, TheLockedScreenAsksOnce) {
  Sample s;
  auto& f = *s.form;
  f.btnstartClick();
  int locked = base::IndexOf(f.Config.PageNames, "page04.jpg");
  ASSERT_GE(locked, 0);
  s.dialogs.inputs = {QString("vantle")};
  EXPECT_TRUE(f.GoToPage(locked));
  f.GoToPage(0);
  EXPECT_TRUE(f.GoToPage(locked));
  EXPECT_EQ(s.dialogs.prompts.size(), 1u);
}

TEST(SampleBook, MakeFileWritesItsFileOnceAndCopyTextFillsTheClipboard) {
  Sample s;
  auto& f = *s.form;
  core::SetCopyNoticeMs(1);
  f.btnstartClick();
  f.GoToPage(base::IndexOf(f.Config.PageNames, "page08.jpg"));
  std::string note = f.Config.DataFolder + "/vantle-note.txt";
  ASSERT_TRUE(s.Click("MAKEFILE="));
  std::string text;
  ASSERT_TRUE(base::ReadWholeFile(note, text));
  EXPECT_EQ(text.substr(0, 44), "Thank you for reading the Vantle sample book");
  base::WriteWholeFile(note, "the reader changed it");
  ASSERT_TRUE(s.Click("MAKEFILE="));  // a second click does nothing
  base::ReadWholeFile(note, text);
  EXPECT_EQ(text, "the reader changed it");

  ASSERT_TRUE(s.Click("COPYTEXTCLIP="));
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Greetings from the Vantle sample book!"));
}

TEST(SampleBook, TheDocumentsScreenOpensEachDocumentWindow) {
  Sample s;
  auto& f = *s.form;
  f.btnstartClick();
  ASSERT_TRUE(f.GoToPage(base::IndexOf(f.Config.PageNames, "docs.jpg")));
  // Each window shows its members before the test closes it.
  std::vector<std::string> shown;
  s.dialogs.onModal = [&](QDialog& d) {
    for (auto* view : d.findChildren<richview::TRichText*>()) {
      view->FinishFormatting();
      shown.push_back(view->PlainText().section('\n', 0, 0).toStdString());
    }
    if (auto* image = dynamic_cast<popups::Timageaudioform*>(&d)) shown.push_back(image->PictureSize().isEmpty() ? "" : "picture");
    return QDialog::Rejected;
  };
  s.dialogs.modalTitles.clear();  // the book's start action
  for (const char* action : {"RVF=sample.rvf", "RVF=sample.rtf", "TEXTRVFAUDIO=", "IMAGEAUDIO=", "IMAGETEXT="})
    ASSERT_TRUE(s.Click(action)) << action;
  EXPECT_EQ(s.dialogs.modalTitles, (std::vector<QString>{"RTF/RVF Display", "RTF/RVF Display", "Text/RVF Display",
                                                         "Image Display", "Display Image with Text"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"A sample document", "An RTF document", "Notes that come with audio",
                                             "picture", "A green valley"}));
}
