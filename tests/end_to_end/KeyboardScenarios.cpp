#include "tests/end_to_end/KeyboardScenarios.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/end_to_end/UserActions.h"

namespace scenario {

using namespace std::chrono_literals;

namespace {
constexpr auto kSoon = 10s;     // for what follows at once, with room for a sanitizer build
constexpr auto kUpload = 600s;  // an upload under the slowest sanitizer, or under Wine
}  // namespace

void keysAloneReachOkAfterTheUpdate(TClassSimpleForm_24C8870& unit, int port, const KeyboardSession& session) {
  THISimpleForm& window = unit.mainWindow();
  // The window's activation may come from the message loop.
  EXPECT_TRUE(waitFor([&] { return user::hasFocus(unit.portList()); }, kSoon)) << "the port list first";

  user::pick(unit, port);
  ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
  EXPECT_TRUE(user::hasFocus(unit.writeButton())) << "\"Записать\" once a device is found";

  if (session.writeByKey) {
    ASSERT_TRUE(user::hasFocus(unit.writeButton()));
    user::press(window, user::Key::Space);
    takeQueuedMessages();
  } else {
    user::pressWrite(unit);
  }
  ASSERT_TRUE(waitForView(unit, session.ending, kUpload)) << currentView(unit);

  EXPECT_TRUE(user::hasFocus(unit.okButton())) << "\"OK\" in the final view";
  user::press(window, user::Key::Tab);
  EXPECT_TRUE(user::hasFocus(unit.okButton())) << "Tab goes round to \"OK\", the only control left";
  user::press(window, session.okKey);
  takeQueuedMessages();
  EXPECT_TRUE(window.closed()) << user::nameOf(session.okKey) << " on \"OK\" ends the program";
  EXPECT_FALSE(unit.serialPort().isOpen());
}

}  // namespace scenario
