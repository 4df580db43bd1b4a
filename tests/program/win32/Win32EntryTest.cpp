// The program's entry as Windows shows it: the information box is a real message box, and the
// close box's request arrives as a system command.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>
#include <thread>

#include "elements/Dispatch.h"
#include "program/ProgramEntry.h"
#include "tests/support/UserDriver.h"
#include "tests/support/win32/Win32Probe.h"

namespace {

using namespace std::chrono_literals;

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
