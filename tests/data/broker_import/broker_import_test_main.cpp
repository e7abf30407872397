// Entry point of the broker import tests: one QCoreApplication, whose event loop the tests spin
// while they wait for a task.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
