// The window's keyboard navigation and its background drag, the same on both toolkits: the
// navigation keys move the focus between the controls in creation order, also when no control
// has it; any mouse button pressed on the background moves the window, and a press on a control,
// enabled or not, does not.

#include <functional>
#include <string>

#include "tests/program/WindowFixture.h"

namespace {

using user::Key;
using user::MouseButton;

class KeyboardTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // Entries the list could pick with a key that is not its own.
    u().portList().doAdd(TData("COM1"));
    u().portList().doAdd(TData("COM3"));
    u().writeButton().doEnabled(TData(1));
    user::showWindow(u().mainWindow());
  }
};

TEST_F(KeyboardTest, KeysMoveTheFocusBetweenControlsInCreationOrder) {
  THIControl& button = u().writeButton();
  THIControl& status = u().statusLine();
  THIControl& ports = u().portList();
  struct Step {
    THIControl& from;
    Key key;
    THIControl& to;
  };
  const Step steps[] = {
      {button, Key::Tab, status},      {status, Key::Tab, ports},        {ports, Key::ShiftTab, status},
      {status, Key::ShiftTab, button}, {button, Key::Right, status},     {button, Key::PageDown, status},
      {status, Key::Down, ports},      {status, Key::PageUp, button},    {status, Key::Left, status},
      {ports, Key::PageUp, status},    {ports, Key::PageDown, button},   {ports, Key::Tab, button},
      {button, Key::Up, ports},        // round the end: the rest cannot take the focus in this view
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(user::nameOf(step.key)) + " from " + user::text(step.from));
    user::focus(step.from);
    ASSERT_TRUE(user::hasFocus(step.from));
    user::press(u().mainWindow(), step.key);
    EXPECT_TRUE(user::hasFocus(step.to));
    takeQueuedMessages();
    EXPECT_EQ(u().portList().list().selectedIndex(), -1) << "a key that moves the focus picks nothing";
  }
}

// At start, and once the focused port list is disabled (a device was found), no control has the
// focus: the keys still reach the controls, the first one forwards and the last one backwards.
TEST_F(KeyboardTest, KeysWithNoControlFocusedTakeTheFocusToTheFirstOrLastControl) {
  struct Case {
    Key key;
    THIControl& to;
  };
  const Case cases[] = {
      {Key::Tab, u().writeButton()},     {Key::ShiftTab, u().statusLine()}, {Key::Right, u().writeButton()},
      {Key::Down, u().writeButton()},    {Key::PageDown, u().writeButton()}, {Key::Left, u().statusLine()},
      {Key::Up, u().statusLine()},       {Key::PageUp, u().statusLine()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(user::nameOf(c.key));
    u().portList().doEnabled(TData(1));
    user::focus(u().portList());
    u().portList().doEnabled(TData(0));  // as when a device has been found
    ASSERT_TRUE(user::noControlHasFocus(u().mainWindow()));
    user::press(u().mainWindow(), c.key);
    EXPECT_TRUE(user::hasFocus(c.to));
  }
}

TEST_F(WindowFixture, AnyMouseButtonOnTheBackgroundMovesTheWindowAndControlsKeepTheirPresses) {
  struct Case {
    const char* where;
    user::ClientPoint point;
    std::function<void()> setUp;
    bool moves;
  };
  const Case cases[] = {
      {"background", {300, 40}, [] {}, true},
      {"background beside the bar", {610 - 3, 100}, [] {}, true},
      {"enabled write button", {20, 60}, [&] { u().writeButton().doEnabled(TData(1)); }, false},
      {"disabled write button", {20, 60}, [&] { u().writeButton().doEnabled(TData(0)); }, false},
      {"disabled port list", {20, 20}, [&] { u().portList().doEnabled(TData(0)); }, false},
      {"version label", {115, 60}, [] {}, false},
  };
  user::showWindow(u().mainWindow());
  for (const Case& c : cases) {
    c.setUp();
    for (MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
      SCOPED_TRACE(std::string(user::nameOf(button)) + " button on the " + c.where);
      EXPECT_EQ(user::pressMovesWindow(u().mainWindow(), c.point, button), c.moves);
    }
  }
}

}  // namespace
