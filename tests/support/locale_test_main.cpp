// main() for the test programs without Qt: the C library takes up the
// environment's locale before any test runs, as the engine's application
// makes it do, so that a test run under LC_ALL=de_DE.UTF-8 meets the number
// formatting a German reader's engine meets.
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
