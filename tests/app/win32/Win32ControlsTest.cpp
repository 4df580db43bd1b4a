// The controls answering the user's input as Windows delivers it, and updates from another thread.

#include <future>
#include <thread>
#include <vector>

#include "elements/Dispatch.h"
#include "tests/app/win32/Win32Probe.h"

namespace {

using namespace std::chrono_literals;

// The clicks are sent as BM_CLICK messages, so they go through the buttons' own handling rather
// than a direct call.
TEST_F(Win32UnitFixture, AClickReachesTheButtonsEventWithItsFixedValue) {
  dispatch::ScopedSwitch on(true);
  std::vector<TData> clicks;
  u().writeButton().onClick.link([&](const TData& v) { clicks.push_back(v); });
  u().okButton().onClick.link([&](const TData& v) { clicks.push_back(v); });
  u().writeButton().doEnabled(TData(1));
  u().okButton().doVisible(TData(1));
  ShowWindow(window(), SW_SHOW);
  // SendMessageW returns only after the click has been handled, so both clicks are recorded before
  // the count is checked.
  SendMessageW(win32Handle(u().writeButton()), BM_CLICK, 0, 0);
  SendMessageW(win32Handle(u().okButton()), BM_CLICK, 0, 0);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_TRUE(clicks[0].isInt());
  EXPECT_EQ(clicks[0].toInt(), 0);
  EXPECT_TRUE(clicks[1].isEmpty());
}

// Gives the port list two entries, records each pick with the list's selected index at that
// moment, shows the window and puts the focus in the port list.
class Win32PortListPick : public Win32UnitFixture {
 protected:
  struct Pick {
    std::string text;
    std::optional<std::int32_t> chained;
    int selectedThen;
  };

  void SetUp() override {
    Win32UnitFixture::SetUp();
    u().portList().doAdd(TData("COM1"));
    u().portList().doAdd(TData("COM3"));
    u().portList().onSelect.link([this](const TData& value) {
      picks.push_back({value.toStr(), value.next() ? std::optional(value.next()->toInt()) : std::nullopt,
                       u().portList().list().selectedIndex()});
    });
    ShowWindow(window(), SW_SHOW);
    // The focus handle is the one keyboard input goes to, which press relies on.
    SetFocus(win32FocusHandle(u().portList()));
  }
  // Sends the key to whatever window holds the focus, as a key press would arrive.
  void press(WPARAM key) { SendMessageW(GetFocus(), WM_KEYDOWN, key, 0); }

  dispatch::ScopedSwitch dispatchOn{true};
  std::vector<Pick> picks;
};

TEST_F(Win32PortListPick, EachPickRaisesItsEntryOnceFromTheMessageLoop) {
  ASSERT_EQ(GetFocus(), win32FocusHandle(u().portList()));
  press(VK_DOWN);
  EXPECT_TRUE(picks.empty()) << "raised later, from the message loop";
  // Pumping until the first pick arrives and then once more lets a second delivery of the same
  // pick show up before the count is checked.
  pumpUntil([&] { return !picks.empty(); }, 5s);  // the list reports its change by a posted message
  pumpMessages();
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].text, "COM1");
  // From no selection the first Down picks COM1, at index 0, with the chained value 0.
  EXPECT_EQ(picks[0].chained, 0);
  EXPECT_EQ(picks[0].selectedThen, 0);

  press(VK_DOWN);
  pumpUntil([&] { return picks.size() > 1; }, 5s);
  pumpMessages();
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[1].text, "COM3");
  EXPECT_EQ(picks[1].selectedThen, 1);
  // The field shows the picked entry's text.
  EXPECT_EQ(u().portList().native().shownText(), "COM3");
}

TEST_F(Win32PortListPick, TypingAPortNameIntoTheFieldPicksNothing) {
  // Each character is sent on its own, as typing delivers it.
  for (wchar_t typed : std::wstring(L"COM3")) SendMessageW(GetFocus(), WM_CHAR, typed, 0);
  press(VK_RETURN);
  // Moving the focus away is what ends the edit.
  SetFocus(window());  // the focus leaves the field
  pumpMessages();
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(u().portList().native().shownText(), "COM3");
  EXPECT_EQ(u().portList().list().entryCount(), 2) << "nothing typed becomes an entry";
  // The typed name matches an entry, yet nothing is selected.
  EXPECT_EQ(u().portList().list().selectedIndex(), -1);
}

TEST_F(Win32UnitFixture, AddingAnEntryLeavesTheFieldAndTheSelectionAlone) {
  const HWND list = win32Handle(u().portList());
  SetWindowTextW(list, L"typed");
  u().portList().doAdd(TData("COM1"));
  // CB_ERR means that no entry is selected.
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(windowTextOf(list), "typed");
  SendMessageW(list, CB_SETCURSEL, 0, 0);
  u().portList().doAdd(TData("COM2"));
  // Once COM1 is selected, adding COM2 keeps index 0 and its text in the field.
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(windowTextOf(list), "COM1");
}

TEST_F(Win32UnitFixture, UpdatesFromAnotherThreadArriveInCallOrderOnTheUiThread) {
  constexpr int kPorts = 200;
  std::promise<void> finished;
  std::thread worker([&] {
    for (int i = 1; i <= kPorts; ++i) {
      u().portList().doAdd(TData("COM" + std::to_string(i)));
      // The status text is built as Windows-1251 bytes, while the check below reads the window's
      // text back.
      u().statusLine().doText(TData(cp1251("Порт ") + std::to_string(i)));
      u().uploadProgress().doPosition(TData(i * 5));
    }
    u().uploadProgress().doPosition(TData(5000));  // held to the range
    u().writeButton().doEnabled(TData("TARVENMOLIX"));
    u().okButton().doVisible(TData(1));
    u().mainWindow().doEnabled(TData(0));
    finished.set_value();
  });
  // The UI thread takes no messages while it waits, so the worker has to get through on its own.
  const bool workerDone = finished.get_future().wait_for(60s) == std::future_status::ready;
  worker.join();
  // Joined first so that a failed wait never leaves the thread running into the destroyed fixture.
  ASSERT_TRUE(workerDone) << "a control operation waited for the UI thread";
  EXPECT_EQ(SendMessageW(win32Handle(u().portList()), CB_GETCOUNT, 0, 0), 0) << "applied only on the UI thread";

  // Disabling the main window is the last call, so once it shows, every update queued before it
  // has already been applied.
  ASSERT_TRUE(pumpUntil([&] { return !IsWindowEnabled(window()); }, 10s));
  const HWND list = win32Handle(u().portList());
  ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), kPorts);
  for (int i = 0; i < kPorts; ++i) {
    // Sixteen wide characters hold the longest entry, "COM200", and its terminator.
    wchar_t entry[16] = {};
    SendMessageW(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(entry));
    EXPECT_EQ(std::wstring(entry), L"COM" + std::to_wstring(i + 1));
  }
  EXPECT_EQ(windowTextOf(win32Handle(u().statusLine())), "Порт " + std::to_string(kPorts));
  // The last position of 5000 is held to the bar's maximum of 1015.
  EXPECT_EQ(SendMessageW(win32Handle(u().uploadProgress()), PBM_GETPOS, 0, 0), 1015);
  EXPECT_TRUE(IsWindowEnabled(win32Handle(u().writeButton())));
  // The style bit is checked because the OK button reports WS_VISIBLE even if a parent is hidden.
  EXPECT_TRUE(hasStyle(win32Handle(u().okButton()), WS_VISIBLE));
}

TEST_F(Win32UnitFixture, DisablingTheFocusedPortListHandsTheFocusToNoOtherControl) {
  ShowWindow(window(), SW_SHOW);
  SetFocus(win32FocusHandle(u().portList()));
  ASSERT_EQ(GetFocus(), win32FocusHandle(u().portList()));
  u().portList().doEnabled(TData(0));  // as when a device has been found
  const HWND focused = GetFocus();
  // The class name of whatever took the focus is printed on failure.
  EXPECT_TRUE(focused == nullptr || focused == window()) << classNameOf(focused);
}

TEST_F(Win32UnitFixture, KeysMoveTheFocusBetweenControlsInCreationOrder) {
  u().writeButton().doEnabled(TData(1));
  ShowWindow(window(), SW_SHOW);
  const HWND button = win32FocusHandle(u().writeButton());
  const HWND status = win32FocusHandle(u().statusLine());
  const HWND ports = win32FocusHandle(u().portList());
  struct Step {
    HWND from;
    WPARAM key;
    bool shift;
    HWND to;
  };
  // The expected order is button, status line, port list, following their creation. Tab and
  // Shift+Tab step both ways, and the arrow and page keys also move between controls, except Left
  // from the status line, which leaves the focus where it is.
  const Step steps[] = {
      {button, VK_TAB, false, status},  {status, VK_TAB, false, ports},   {ports, VK_TAB, true, status},
      {status, VK_TAB, true, button},   {button, VK_RIGHT, false, status}, {button, VK_NEXT, false, status},
      {status, VK_DOWN, false, ports},  {status, VK_PRIOR, false, button}, {status, VK_LEFT, false, status},
      {ports, VK_TAB, false, button},  // round the end: the rest cannot take the focus in this view
  };
  for (const Step& step : steps) {
    SetFocus(step.from);
    ASSERT_EQ(GetFocus(), step.from);
    // Shift is faked through the keyboard state, with the 0x80 bit meaning pressed, and cleared
    // again after each step so that it cannot leak into the next one.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = step.shift ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageW(step.from, WM_KEYDOWN, step.key, 0);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(GetFocus(), step.to) << "key " << step.key << " from " << classNameOf(step.from) << " went to "
                                   << classNameOf(GetFocus());
  }
}

TEST_F(Win32UnitFixture, TheBackgroundMovesTheWindowAndControlsKeepTheirPresses) {
  u().writeButton().doEnabled(TData(1));
  ShowWindow(window(), SW_SHOW);
  // Finds the window under a client point and asks it for its hit-test code at that point.
  const auto hitAt = [&](int x, int y) {
    POINT point{x, y};
    ClientToScreen(window(), &point);
    const HWND under = WindowFromPoint(point);
    return std::make_pair(under, SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)));
  };
  const auto [background, backgroundHit] = hitAt(300, 40);
  EXPECT_EQ(background, window());
  // HTCAPTION on the bare background lets a drag anywhere there move the window, as a title bar
  // does.
  EXPECT_EQ(backgroundHit, HTCAPTION);
  const auto [button, buttonHit] = hitAt(20, 60);
  EXPECT_EQ(button, win32Handle(u().writeButton()));
  // The button and the version label answer HTCLIENT, so their presses stay with them rather than
  // moving the window.
  EXPECT_EQ(buttonHit, HTCLIENT);
  const auto [label, labelHit] = hitAt(115, 60);
  EXPECT_EQ(label, win32Handle(u().updateVersionLabel()));
  EXPECT_EQ(labelHit, HTCLIENT);
}

}  // namespace
