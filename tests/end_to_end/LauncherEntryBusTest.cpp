// The launcher entry on a real session bus (ctest runs this under dbus-run-session): during an
// update against the simulator, dbus-monitor sees the entry's progress rise to the whole, then the
// progress go and the attention request while another window is in front, and the request
// withdrawn once the user comes back to the window.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "app/qt/QtAccess.h"
#include "tests/end_to_end/ProgramRig.h"
#include "tests/end_to_end/UpdateScenarios.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr const char* kApplication = "application://tarvenmolix-bootloader.desktop";
constexpr const char* kProbe = "probe://monitor-is-listening";

// One Update signal as dbus-monitor printed it: the application and its properties' values.
struct EntryUpdate {
  std::string application;
  std::map<std::string, std::string> properties;
};

// dbus-monitor on the session bus, watching the launcher entries' signals into a file.
class BusMonitor {
 public:
  BusMonitor() : path_(testing::TempDir() + "launcher-entry-monitor.txt") {
    const std::string output = "exec dbus-monitor --session \"type='signal',interface='com.canonical.Unity.LauncherEntry'\" >" + path_;
    const char* argv[] = {"/bin/sh", "-c", output.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
  }
  ~BusMonitor() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool running() const { return pid_ > 0; }

  // The signals seen so far, in order; `application` empty: every one.
  std::vector<EntryUpdate> updates(const std::string& application = kApplication) const {
    std::ifstream file(path_);
    std::vector<EntryUpdate> seen;
    std::string line, previous;
    std::string key;
    bool inUpdate = false;
    while (std::getline(file, line)) {
      const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
      if (trimmed.starts_with("signal ")) {
        inUpdate = trimmed.find("member=Update") != std::string::npos;
        if (inUpdate) seen.emplace_back();
      } else if (inUpdate && trimmed.starts_with("string \"")) {
        const std::string text = trimmed.substr(8, trimmed.size() - 9);
        if (previous == "dict entry(") key = text;
        else if (seen.back().application.empty()) seen.back().application = text;
      } else if (inUpdate && trimmed.starts_with("variant ") && !key.empty()) {
        seen.back().properties[key] = trimmed.substr(trimmed.find_last_of(' ') + 1);
        key.clear();
      }
      previous = trimmed;
    }
    if (application.empty()) return seen;
    std::vector<EntryUpdate> ofApplication;
    for (const EntryUpdate& update : seen) {
      if (update.application == application) ofApplication.push_back(update);
    }
    return ofApplication;
  }

  // Sends a signal of its own until it sees it: from then on it sees what the program sends.
  bool waitUntilListening() {
    return waitFor([&] {
      const std::string send = std::string("dbus-send --session --type=signal /probe com.canonical.Unity.LauncherEntry.Update string:") + kProbe;
      if (std::system(send.c_str()) != 0) return false;
      return !updates(kProbe).empty();
    }, 30s);
  }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

bool has(const EntryUpdate& update, const std::string& property, const std::string& value) {
  const auto found = update.properties.find(property);
  return found != update.properties.end() && found->second == value;
}

TEST(LauncherEntryBusTest, TheBusSeesTheProgressAndTheAttentionRequestOfAnUpdate) {
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
  BusMonitor monitor;
  ASSERT_TRUE(monitor.running());
  ASSERT_TRUE(monitor.waitUntilListening());

  ProgramRig rig({DeviceSettings{}});
  std::vector<EntryUpdate> duringTheUpdate;
  rig.run([&](TClassSimpleForm_24C8870& unit) {
    user::pick(unit, 0);
    ASSERT_TRUE(waitForView(unit, views::kIdentified, 10s)) << currentView(unit);
    // The technician turns to other work: another window comes in front.
    QWidget otherWork;
    otherWork.setGeometry(700, 200, 200, 100);
    otherWork.show();
    otherWork.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &otherWork; }, 10s));

    user::pressWrite(unit);
    ASSERT_TRUE(waitForView(unit, views::kSuccess, 600s)) << currentView(unit);
    ASSERT_TRUE(waitFor([&] { return !monitor.updates().empty() && has(monitor.updates().back(), "urgent", "true"); }, 10s));
    duringTheUpdate = monitor.updates();

    // Back at the window: the request is withdrawn.
    qtWidget(unit.mainWindow())->activateWindow();
    EXPECT_TRUE(waitFor([&] { return has(monitor.updates().back(), "urgent", "false"); }, 10s));
    otherWork.close();
    scenario::pressOkToEnd(unit);
  });

  ASSERT_FALSE(duringTheUpdate.empty());
  std::vector<double> progress;
  std::size_t next = 0;
  for (; next < duringTheUpdate.size() && duringTheUpdate[next].properties.contains("progress"); ++next) {
    EXPECT_TRUE(has(duringTheUpdate[next], "progress-visible", "true"));
    progress.push_back(std::stod(duringTheUpdate[next].properties.at("progress")));
  }
  ASSERT_FALSE(progress.empty());
  EXPECT_LE(progress.size(), 101u) << "coalesced, not once per page";
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  ASSERT_EQ(duringTheUpdate.size(), next + 2) << "after the progress: its end, then the attention request";
  EXPECT_TRUE(has(duringTheUpdate[next], "progress-visible", "false"));
  EXPECT_TRUE(has(duringTheUpdate[next + 1], "urgent", "true"));
}

}  // namespace
