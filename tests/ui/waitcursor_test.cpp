// The wait cursor goes back on every way out of its scope.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <stdexcept>

#include "ui/waitcursor.h"

namespace {
bool Waiting() { return QGuiApplication::overrideCursor() != nullptr; }
}  // namespace

TEST(WaitCursor, RestoredOnReturnThrowEarlyRestoreAndNesting) {
  ASSERT_FALSE(Waiting());
  {
    ui::WaitCursor wait;
    EXPECT_TRUE(Waiting());
  }
  EXPECT_FALSE(Waiting());

  EXPECT_THROW(
      {
        ui::WaitCursor wait;
        throw std::runtime_error("archive unreadable");
      },
      std::runtime_error);
  EXPECT_FALSE(Waiting());

  {
    ui::WaitCursor outer;
    {
      ui::WaitCursor inner;
      inner.Restore();
      inner.Restore();  // a second restore must not take the outer one's
      EXPECT_TRUE(Waiting());
    }
    EXPECT_TRUE(Waiting());
  }
  EXPECT_FALSE(Waiting());
}
