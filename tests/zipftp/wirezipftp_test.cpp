// The ZIP and FTP widgets plug into the dispatcher's targets with only a
// window context, each running its window once through the modal seam.
#include <gtest/gtest.h>

#include <QWidget>

#include "book/actiontargets.h"
#include "book/config.h"
#include "support/qt/recording_dialogs.h"
#include "zipftp/wirezipftp.h"

TEST(WireZipFtp, TargetsRunTheirWindowsWithOnlyAWindowContext) {
  testsupport::RecordingDialogs dialogs;
  QWidget main;
  book::TConfig config;
  ui::WindowContext context{&main, &config, nullptr};
  book::ActionTargets t;
  zipftp::WireZipFtp(t, context);
  t.ZipFormInit("My Archives", 4);
  t.FtpFormInit("FTP:MY\xE7" "list.txt", 4);
  EXPECT_EQ(dialogs.modalTitles, (std::vector<QString>{"My Archives", "Widget: FTP Upload"}));
}
