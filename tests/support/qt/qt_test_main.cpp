/*
 * Runs the GoogleTest tests with one QApplication alive throughout, which widgets need.
 */
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vantle 2 Engine");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
