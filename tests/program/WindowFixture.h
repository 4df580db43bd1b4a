#pragma once
// A main-window unit built as the program builds it (hidden, dispatch off), the user driver of
// this build's toolkit, and the Windows-1251 spelling of the texts the tests compare.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "elements/Cp1251.h"
#include "program/hiSimpleForm_24C8870.h"
#include "tests/support/UserDriver.h"

inline std::string cp1251(const char* utf8) { return cp1251FromUtf8(utf8); }

class WindowFixture : public testing::Test {
 protected:
  void SetUp() override { unit = std::make_unique<TClassSimpleForm_24C8870>(); }
  void TearDown() override {
    unit.reset();
    takeQueuedMessages();
  }
  TClassSimpleForm_24C8870& u() { return *unit; }

  std::unique_ptr<TClassSimpleForm_24C8870> unit;
};
