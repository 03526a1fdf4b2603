// The popups plug into the dispatcher's targets with only a window context:
// no main form of the core, just a parent widget. Each wired target runs its
// window through the modal seam; a picture that does not decode runs none.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include "book/actiontargets.h"
#include "book/config.h"
#include "popups/wirepopups.h"
#include "support/qt/recording_dialogs.h"

namespace {

std::string Jpeg() {
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPG");
  return bytes.toStdString();
}

}  // namespace

TEST(WirePopups, TargetsRunTheirWindowsWithOnlyAWindowContext) {
  testsupport::RecordingDialogs dialogs;
  QWidget main;
  book::TConfig config;
  ui::WindowContext context{&main, &config, nullptr};
  book::ActionTargets t;
  popups::WirePopups(t, context);

  struct Case {
    const char* what;
    std::function<void()> call;
    size_t modalRuns;
  };
  const Case cases[] = {
      {"text", [&] { t.EffectTextFormInit({"Hello|there", "RED"}, 4); }, 1},
      {"picture", [&] { book::Stream s(Jpeg()); t.LoadImageStream(s, ".jpg", -1); }, 1},
      {"junk picture", [&] { book::Stream s(std::string(300, '\x07')); t.LoadImageStream(s, ".jpg", -1); }, 0},
      {"missing picture file", [&] { t.LoadImageFile("/nonexistent/p.jpg", -1); }, 0},
  };
  for (const auto& c : cases) {
    dialogs.modalTitles.clear();
    c.call();
    EXPECT_EQ(dialogs.modalTitles.size(), c.modalRuns) << c.what;
  }
}
