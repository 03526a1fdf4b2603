// Kept windows: made once on first use, hidden by a close, shown again with
// their state; remade when the parent destroyed them.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>

#include "ui/keptwindow.h"

TEST(KeptWindow, MadeOnFirstUseAndReusedAfterClose) {
  int made = 0;
  ui::KeptWindow<QLineEdit> kept([&] {
    ++made;
    return new QLineEdit;
  });
  EXPECT_EQ(kept.IfExists(), nullptr);
  EXPECT_EQ(made, 0);
  QLineEdit& w = kept.Get();
  w.setText("typed");
  w.setAttribute(Qt::WA_DeleteOnClose);  // the holder overrules a window's own wish
  kept.Get();
  w.show();
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(&kept.Get(), &w);
  EXPECT_EQ(kept.Get().text(), "typed");
  EXPECT_EQ(made, 1);
}

TEST(KeptWindow, RemadeWhenItsParentDestroyedIt) {
  auto parent = std::make_unique<QWidget>();
  ui::KeptWindow<QLineEdit> kept([&] { return new QLineEdit(parent.get()); });
  kept.Get().setText("old");
  parent.reset();
  EXPECT_EQ(kept.IfExists(), nullptr);
  parent = std::make_unique<QWidget>();
  EXPECT_EQ(kept.Get().text(), "");
}
