// The document windows on a real X server, as a reader sees them: each is
// shown with the sample book's members and the screen is saved under
// screenshots/ in the build folder for a person to look at. The checks are
// what a picture would show at once: the window is on screen with its view,
// its bar and every button inside it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <filesystem>

#include "base/streams.h"
#include "book/bookarchive.h"
#include "book/config.h"
#include "popups/docwindow.h"
#include "popups/effecthost.h"
#include "popups/imageaudio.h"
#include "popups/imagetext.h"
#include "popups/rtfrvf.h"
#include "popups/txtrvfaudio.h"
#include "sampledocument.h"
#include "support/bookbuilder.h"
#include "support/qt/eventwait.h"

using namespace popups;

namespace {

std::string Source(const char* name) {
  std::string bytes;
  base::ReadWholeFile(std::string(VANTLE_SOURCE_DIR) + "/examples/sample-book/" + name, bytes);
  return bytes;
}

std::string SampleRvf() {
  rvf::TRVStyle style;
  rvf::TCustomRichText rich(&style);
  sample::BuildSampleDocument(rich);
  return sample::SaveRVF(rich);
}

void Shoot(QWidget& w, const char* name) {
  w.show();
  ASSERT_TRUE(testsupport::WaitFor([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));
  // Painted now and sent to the server before the grab asks it for pixels.
  w.repaint();
  std::filesystem::create_directories(std::string(VANTLE_BINARY_DIR) + "/screenshots");
  QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
  ASSERT_FALSE(shot.isNull());
  shot.save(QString::fromStdString(std::string(VANTLE_BINARY_DIR) + "/screenshots/" + name + ".png"));
  for (auto* b : w.findChildren<QPushButton*>()) {
    EXPECT_TRUE(b->isVisible()) << name << " " << b->text().toStdString();
    EXPECT_TRUE(w.rect().contains(QRect(b->mapTo(&w, QPoint(0, 0)), b->size()))) << name << " " << b->text().toStdString();
  }
}


TEST(DocumentWindowsOnScreen, EachWindowAsTheReaderSeesIt) {
  WindowEffects().show = nullptr;
  WindowEffects().hide = nullptr;
  {
    base::MemoryStream doc(SampleRvf());
    Trtfrvffrm w;
    w.LoadDocument(doc, ".rvf", true, 4);
    Shoot(w, "rvf-document");
  }
  {
    base::MemoryStream doc(Source("sample.rtf"));
    Trtfrvffrm w;
    w.LoadDocument(doc, ".rtf", true, 4);
    Shoot(w, "rtf-document");
  }
  {
    // Cut short: the line under the view says so.
    base::MemoryStream doc(Source("sample.rtf").insert(6, "{\\b " + std::string(1100, '{') + "lost" +
                                                          std::string(1100, '}') + "}"));
    Trtfrvffrm w;
    w.LoadDocument(doc, ".rtf", false, 4);
    Shoot(w, "rtf-document-cut");
    EXPECT_TRUE(w.lblcut->isVisible());
  }
  base::MemoryStream audio;
  {
    base::MemoryStream doc(Source("notes.txt"));
    Ttxtrvfaudiofrm w;
    w.LoadDocumentAndAudio(doc, audio, 4, "BLUE", ".txt");
    Shoot(w, "text-with-audio");
  }
  {
    base::MemoryStream picture(sample::SampleJpeg(320, 220));
    Timageaudioform w;
    w.LoadImageAndAudio(picture, audio, 4, "YELLOW", ".jpg");
    Shoot(w, "picture-with-audio");
  }
  {
    // Narrower than its buttons: the bar is wider, every caption whole.
    base::MemoryStream picture(sample::SampleJpeg(70, 90));
    Timageaudioform w;
    w.LoadImageAndAudio(picture, audio, 4, "YELLOW", ".jpg");
    Shoot(w, "picture-with-audio-narrow");
    for (QPushButton* b : w.RzPanel1->findChildren<QPushButton*>())
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
  }
  {
    testsupport::TempDir dir;
    rvf::TRVStyle style;
    rvf::TCustomRichText caption(&style);
    sample::BuildCaptionDocument(caption);
    testsupport::BookBuilder()
        .Add("photo.jpg", sample::SampleJpeg(320, 220))
        .Add("caption.rvf", sample::SaveRVF(caption))
        .Build(dir.File("book.zip"), "pw");
    book::BookArchive archive(dir.File("book.zip"), "pw");
    book::TConfig config;
    ui::WindowContext context{nullptr, &config, &archive};
    Timagetextfrm w(context);
    w.Forminit("photo.jpg\xE7" "caption.rvf\xE7" "BLUE", 4);
    Shoot(w, "picture-with-text");
  }
  WindowEffects() = WindowEffectHooks();
}

}  // namespace
