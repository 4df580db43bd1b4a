// The window's keyboard navigation and its background drag, the same on both toolkits: the
// navigation keys move the focus between the controls in creation order, also when no control
// has it; the focus follows the views to the control the user acts on next; any mouse button
// pressed on the background moves the window, and a press on a control, enabled or not, does not.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/StartHandlers.h"
#include "elements/Dispatch.h"
#include "tests/program/WindowFixture.h"
#include "tests/support/NoPorts.h"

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

// Once the focused port list is disabled while no button or list can take the focus, no control
// has it: the keys still reach the controls, the first one forwards and the last one backwards
// (here the status line and the CRC field, the only ones left that take it).
TEST_F(KeyboardTest, KeysWithNoControlFocusedTakeTheFocusToTheFirstOrLastControl) {
  u().writeButton().doEnabled(TData(0));
  u().crcField().doVisible(TData(1));
  struct Case {
    Key key;
    THIControl& to;
  };
  const Case cases[] = {
      {Key::Tab, u().statusLine()},   {Key::ShiftTab, u().crcField()}, {Key::Right, u().statusLine()},
      {Key::Down, u().statusLine()},  {Key::PageDown, u().statusLine()}, {Key::Left, u().crcField()},
      {Key::Up, u().crcField()},      {Key::PageUp, u().crcField()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(user::nameOf(c.key));
    u().portList().doEnabled(TData(1));
    user::focus(u().portList());
    u().portList().doEnabled(TData(0));
    ASSERT_TRUE(user::noControlHasFocus(u().mainWindow()));
    user::press(u().mainWindow(), c.key);
    EXPECT_TRUE(user::hasFocus(c.to));
  }
}

// Back from another window, the focus is where the user left it, also on a control that the
// window would not choose itself.
TEST_F(KeyboardTest, SwitchingAwayAndBackKeepsTheFocusWhereItWas) {
  for (THIControl* control : {static_cast<THIControl*>(&u().statusLine()), static_cast<THIControl*>(&u().portList())}) {
    SCOPED_TRACE(user::text(*control));
    user::focus(*control);
    user::switchAwayAndBack(u().mainWindow());
    EXPECT_TRUE(user::hasFocus(*control));
  }
}

// Enter presses the focused button as Space does; on the list or the status line it presses
// nothing.
TEST_F(KeyboardTest, SpaceAndEnterPressTheFocusedButton) {
  int clicks = 0;
  u().writeButton().onClick.link([&](const TData&) { ++clicks; });
  dispatch::ScopedSwitch dispatchOn{true};
  struct Case {
    THIControl& focused;
    Key key;
    int clicks;
  };
  const Case cases[] = {
      {u().writeButton(), Key::Space, 1}, {u().writeButton(), Key::Enter, 1},
      {u().portList(), Key::Enter, 0},    {u().statusLine(), Key::Enter, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(user::nameOf(c.key)) + " on " + user::text(c.focused));
    clicks = 0;
    user::focus(c.focused);
    user::press(u().mainWindow(), c.key);
    takeQueuedMessages();
    EXPECT_EQ(clicks, c.clicks);
  }
}

// The window as the program starts it, with the scheme's answers to the units' reports raised on
// the UI thread: at each view the focus is on the control the user acts on next, as in a dialog:
// the port list at start, "Записать" once a device is found, "OK" in the success and error views.
// (Windows leaves it nowhere once the window that held it was disabled during the upload, and then
// no key reaches "OK".)
class FocusThroughTheViews : public testing::Test {
 protected:
  enum class Report { None, Found, Write, Done, Error };
  enum class Focus { PortList, WriteButton, Ok, NoControl };
  struct Step {
    Report report;
    Focus focus;
  };

  void SetUp() override {
    MainWindowOptions options;
    options.ports = catalogWithoutPorts();
    options.successHold = std::chrono::microseconds(1);
    options.silenceInterval = std::chrono::hours(1);  // no silence report of its own
    unit = std::make_unique<TClassSimpleForm_24C8870>(options);
    startHandlers::runAll();  // onCreate, then the window shows
    user::showWindow(unit->mainWindow());
  }
  void TearDown() override {
    unit->mainWindow().doEnabled(TData(1));
    user::closeWindow(unit->mainWindow());
    unit.reset();
    takeQueuedMessages();
  }

  void raise(Report report) {
    switch (report) {
      case Report::None: break;
      case Report::Found: unit->identificationUnit().onFound.fire(TData("TARVENMOLIX")); break;
      case Report::Write: user::click(unit->writeButton()); break;
      case Report::Done: unit->uploadUnit().onUploadDone.fire(TData("1234465A")); break;
      case Report::Error: unit->uploadUnit().onUploadError.fire(TData("AB")); break;
    }
    takeQueuedMessages();
  }

  bool focusIs(Focus focus) {
    switch (focus) {
      case Focus::PortList: return user::hasFocus(unit->portList());
      case Focus::WriteButton: return user::hasFocus(unit->writeButton());
      case Focus::Ok: return user::hasFocus(unit->okButton());
      case Focus::NoControl: return user::noControlHasFocus(unit->mainWindow());
    }
    return false;
  }

  void walk(const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      raise(steps[i].report);
      // The window's activation may come from the message loop.
      EXPECT_TRUE(waitFor([&] { return focusIs(steps[i].focus); }, std::chrono::seconds(5))) << "step " << i;
    }
  }

  dispatch::ScopedSwitch dispatchOn{true};
  std::unique_ptr<TClassSimpleForm_24C8870> unit;
};

TEST_F(FocusThroughTheViews, SuccessView) {
  walk({{Report::None, Focus::PortList},
        {Report::Found, Focus::WriteButton},
        {Report::Write, Focus::NoControl},
        {Report::Done, Focus::Ok}});
}

TEST_F(FocusThroughTheViews, ErrorViewAfterAnUpload) {
  walk({{Report::None, Focus::PortList},
        {Report::Found, Focus::WriteButton},
        {Report::Write, Focus::NoControl},
        {Report::Error, Focus::Ok}});
}

TEST_F(FocusThroughTheViews, ErrorViewWithoutAnUpload) {
  walk({{Report::None, Focus::PortList}, {Report::Found, Focus::WriteButton}, {Report::Error, Focus::Ok}});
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
