// The Qt message and progress windows: growing, never shrinking, stepping.
#include <gtest/gtest.h>

#include <QApplication>

#include "widgets/tzmsgwindows.h"

namespace {

// Checks the Qt windows through what they report. ShowText makes the message window visible and
// widens it for longer text, a shorter text leaves the size alone, and a null pointer keeps the
// text already shown. The progress test starts from QtMessageWindows and counts single steps.
TEST(MessageWindow, GrowsForLongerTextAndKeepsItsSize) {
  widgets::TzMsgWindow w;
  std::string shortText = "Short";
  w.ShowText(&shortText);
  EXPECT_TRUE(w.isVisible());
  const QSize first = w.size();
  EXPECT_GT(first.width(), 30);
  std::string longText = "A much longer message than the first one was";
  w.ShowText(&longText);
  const QSize second = w.size();
  EXPECT_GT(second.width(), first.width());
  w.ShowText(&shortText);
  EXPECT_EQ(w.size(), second);
  EXPECT_EQ(w.Text(), "Short");
  w.ShowText(nullptr);
  EXPECT_EQ(w.Text(), "Short");
}

TEST(ProgressWindow, StepsThroughTheBarRow) {
  widgets::QtMessageWindows windows;
  auto p = windows.CreateProgress("Indexing notes.MDX...");
  auto* progress = static_cast<widgets::TzProgressWindow*>(p.get());
  EXPECT_EQ(progress->Window().windowTitle(), "Indexing notes.MDX...");
  EXPECT_EQ(progress->Window().Text(), QString(100, '|'));
  // A hundred steps use up the hundred bars; the next one must start over with a full row.
  for (int i = 0; i < 100; ++i) p->Step();
  EXPECT_EQ(progress->Window().Text(), "");
  p->Step();
  EXPECT_EQ(progress->Window().Text(), QString(100, '|'));
}

}  // namespace
