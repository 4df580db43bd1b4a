// The window's close requests and the program's entry, as Windows delivers them.

#include <atomic>
#include <thread>

#include "program/ProgramEntry.h"
#include "elements/Dispatch.h"
#include "tests/app/win32/Win32Probe.h"

namespace {

using namespace std::chrono_literals;

struct CloseCase {
  const char* name;
  bool enabled;
  bool programClose;
  bool accepted;
};

class Win32CloseTest : public testing::TestWithParam<CloseCase> {};

// A posted WM_CLOSE is the one request that reaches a disabled window (Windows itself ignores
// its close box); the program refuses it.
TEST_P(Win32CloseTest, APostedCloseIsRefusedWhileTheWindowIsDisabled) {
  const CloseCase& c = GetParam();
  dispatch::ScopedSwitch on(true);
  {
    TClassSimpleForm_24C8870 unit;
    THISimpleForm& form = unit.mainWindow();
    const HWND window = win32Handle(form);
    int onCloseCount = 0;
    form.onClose.link([&](const TData&) { ++onCloseCount; });
    ShowWindow(window, SW_SHOW);
    form.doEnabled(TData(c.enabled ? 1 : 0));
    PostMessageW(window, WM_CLOSE, 0, c.programClose ? 1 : 0);
    pumpMessages();
    EXPECT_EQ(form.closed(), c.accepted);
    EXPECT_EQ(IsWindowVisible(window) != FALSE, !c.accepted);
    EXPECT_EQ(onCloseCount, c.accepted ? 1 : 0);
    EXPECT_EQ(dispatch::isOn(), !c.accepted);
  }
  pumpMessages();
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32CloseTest, testing::Values(
    CloseCase{"UserCloseWhileEnabled", true, false, true},
    CloseCase{"UserCloseWhileDisabled", false, false, false},
    CloseCase{"ProgramCloseWhileDisabled", false, true, false},
    CloseCase{"ProgramCloseWhileEnabled", true, true, true}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A window enumeration callback needs the system's calling convention (stdcall on 32-bit
// Windows), which a lambda cannot be given.
BOOL CALLBACK addIfVisibleInThisProcess(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && IsWindowVisible(window))
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}

// The visible top-level windows of this process.
std::vector<HWND> visibleWindowsOfThisProcess() {
  std::vector<HWND> found;
  EnumWindows(addIfVisibleInThisProcess, reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST(Win32EntryTest, IhShowsOnlyTheInformationBox) {
  std::atomic<bool> boxSeen{false};
  std::string boxText, boxCaption;
  std::vector<HWND> shownWindows;
  HWND boxWindow = nullptr;
  bool boxHasIcon = true;
  // The box runs its own message loop on this thread; a second thread looks at it and presses OK.
  std::thread user([&] {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    HWND box = nullptr;
    while (!box && std::chrono::steady_clock::now() < deadline) {
      box = FindWindowW(L"#32770", L"HiAsm Info");
      if (!box) std::this_thread::sleep_for(20ms);
    }
    if (!box) return;
    std::this_thread::sleep_for(100ms);  // let it finish laying itself out
    boxCaption = windowTextOf(box);
    boxText = windowTextOf(GetDlgItem(box, 0xFFFF));
    const HWND icon = GetDlgItem(box, 0x14);
    boxHasIcon = icon && IsWindowVisible(icon);
    shownWindows = visibleWindowsOfThisProcess();
    boxWindow = box;
    boxSeen = true;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  const int exitCode = runEntry({"/ih"});
  user.join();
  ASSERT_TRUE(boxSeen) << "no information box appeared";
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(boxCaption, "HiAsm Info");
  EXPECT_EQ(boxText, "Сделано в HiAsm.");
  EXPECT_FALSE(boxHasIcon);
  EXPECT_EQ(shownWindows, std::vector<HWND>{boxWindow}) << "the box alone";
  EXPECT_EQ(TClassSimpleForm_24C8870::current(), nullptr);
}

TEST(Win32EntryTest, TheToolRunsItsLoopUntilTheWindowClosesAndEndsWithZero) {
  std::vector<std::string> order;
  EntryOptions options;
  options.built = [&](TClassSimpleForm_24C8870& unit) {
    unit.mainWindow().onCreate.link([&, window = win32Handle(unit.mainWindow())](const TData&) {
      order.push_back(IsWindowVisible(window) ? "onCreate shown" : "onCreate hidden");
    });
    unit.mainWindow().onClose.link([&](const TData&) { order.push_back("onClose"); });
  };
  options.running = [&](TClassSimpleForm_24C8870& unit) {
    order.push_back(IsWindowVisible(win32Handle(unit.mainWindow())) ? "running shown" : "running hidden");
    PostMessageW(win32Handle(unit.mainWindow()), WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box
  };
  EXPECT_EQ(runEntry({"/IH"}, options), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"onCreate hidden", "running shown", "onClose"}));
  EXPECT_FALSE(dispatch::isOn());
  EXPECT_EQ(TClassSimpleForm_24C8870::current(), nullptr);
}

}  // namespace
