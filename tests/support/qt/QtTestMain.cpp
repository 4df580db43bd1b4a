// The tests of the window and of the whole program need one QApplication for the whole run, on the platform ctest sets
// (offscreen), with the look the program uses.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/qt/QtLook.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  useClassicLook();
  return RUN_ALL_TESTS();
}
