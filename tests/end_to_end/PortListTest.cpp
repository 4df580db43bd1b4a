// The port list follows the ports that come and go while no device has been identified: opening
// the list lists them again, and so does the system's notice of a port that came or went. Ports
// appear and vanish in the prepared tree while the program runs, as an adapter's sysfs entry and
// device node do when it is plugged in or pulled out.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "elements/Cp1251.h"
#include "tests/end_to_end/ProgramRig.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSoon = 10s;

using Names = std::vector<std::string>;

std::string statusText(const TClassSimpleForm_24C8870& unit) { return unit.statusLine().text().toStr(); }

Names afterOpeningTheList(TClassSimpleForm_24C8870& unit) {
  user::openList(unit.portList());
  takeQueuedMessages();
  return user::entries(unit.portList());
}

DeviceSettings deviceThatNeverAnswers() {
  DeviceSettings device;
  device.noAnswerToVers = true;
  return device;
}

// Keeps a trial open under way until the test lets it go, or until a generous limit has passed;
// records which.
class TrialHold {
 public:
  void whileTrying() {
    std::unique_lock lock(mutex_);
    trying_ = true;
    letGoInTime_ = changed_.wait_for(lock, 30s, [&] { return letGo_; });
    trying_ = false;
  }
  void letGo() {
    std::lock_guard lock(mutex_);
    letGo_ = true;
    changed_.notify_all();
  }
  bool trying() const {
    std::lock_guard lock(mutex_);
    return trying_;
  }
  bool letGoInTime() const {
    std::lock_guard lock(mutex_);
    return letGoInTime_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool trying_ = false;
  bool letGo_ = false;
  bool letGoInTime_ = false;
};

// A port whose trial open takes long (a Bluetooth link on Windows takes seconds) holds neither the
// window nor its message loop: the list fills once the listing is done, in the usual order, with
// what came while it was under way.
TEST(PortListTest, TheWindowRunsWhileAPortIsStillBeingTriedAndTheListFillsAfter) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}, DeviceSettings{}}, {}, {.pluggedInLater = {2}});
  TrialHold hold;
  rig.holdTrialOf(1, [&hold] { hold.whileTrying(); });
  const int exitCode = rig.run(
      [&](TClassSimpleForm_24C8870& unit) {
        EXPECT_TRUE(unit.mainWindow().native().shown());
        ASSERT_TRUE(waitFor([&] { return hold.trying(); }, kSoon)) << "the listing is not under way";
        // Opening the list, or a port plugged in, asks for a re-list: the listing's end brings it.
        EXPECT_EQ(afterOpeningTheList(unit), Names{});
        rig.plugIn(2);
        letTheLoopRun(100ms);
        EXPECT_EQ(user::entries(unit.portList()), Names{});
        EXPECT_TRUE(hold.trying());
        hold.letGo();
        EXPECT_TRUE(waitFor([&] { return user::entries(unit.portList()) == Names{"COM1", "COM2", "COM3"}; }, kSoon))
            << testing::PrintToString(user::entries(unit.portList()));
        user::closeWindow(unit);
      },
      SessionStart::AtOnce);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(hold.letGoInTime()) << "the trial was not let go by the session: the window waited for it";
}

TEST(PortListTest, OpeningTheListAddsNewPortsUnderTheNextNumberAndDropsGoneOnes) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}, DeviceSettings{}}, {}, {.pluggedInLater = {1, 2}});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    EXPECT_EQ(user::entries(unit.portList()), Names{"COM1"});
    rig.plugIn(1);
    EXPECT_EQ(afterOpeningTheList(unit), (Names{"COM1", "COM2"}));
    rig.unplug(0);
    EXPECT_EQ(afterOpeningTheList(unit), Names{"COM2"});
    rig.plugIn(2);  // COM1 stays the first adapter's for the run
    EXPECT_EQ(afterOpeningTheList(unit), (Names{"COM2", "COM3"}));
    rig.plugIn(0);
    EXPECT_EQ(afterOpeningTheList(unit), (Names{"COM2", "COM3", "COM1"}));

    // The port plugged in again works under its name: its device is found.
    user::pick(unit, 2);
    EXPECT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    user::closeWindow(unit);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(text(rig.device(0).report().received), "VERS");
  // The arrow keys passed COM2 and COM3 faster than the message loop ran: only the port reached
  // was asked.
  EXPECT_EQ(text(rig.device(1).report().received), "");
  EXPECT_EQ(text(rig.device(2).report().received), "");
}

// A port let go by another program brings no notice from the system: opening the list finds it.
TEST(PortListTest, APortLetGoByItsHolderIsListedWhenTheListIsOpened) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}});
  auto holder = std::make_unique<PortHeldElsewhere>(rig.devicePath(0));
  ASSERT_TRUE(holder->holding());
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    EXPECT_EQ(user::entries(unit.portList()), Names{"COM1"});  // ttyUSB1
    EXPECT_EQ(afterOpeningTheList(unit), Names{"COM1"});
    holder.reset();
    EXPECT_EQ(afterOpeningTheList(unit), (Names{"COM1", "COM2"}));
    user::closeWindow(unit);
  });
  EXPECT_EQ(exitCode, 0);
}

// The system tells of the port that came or went (for the prepared tree, as entries made in or
// removed from its folder): the list follows while it is closed.
TEST(PortListTest, APortPluggedInOrPulledOutShowsWithoutOpeningTheList) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}}, {}, {.pluggedInLater = {1}});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    rig.plugIn(1);
    EXPECT_TRUE(waitFor([&] { return user::entries(unit.portList()) == Names{"COM1", "COM2"}; }, kSoon))
        << testing::PrintToString(user::entries(unit.portList()));
    rig.unplug(0);
    EXPECT_TRUE(waitFor([&] { return user::entries(unit.portList()) == Names{"COM2"}; }, kSoon))
        << testing::PrintToString(user::entries(unit.portList()));
    user::closeWindow(unit);
  });
  EXPECT_EQ(exitCode, 0);
}

// ModemManager holds a new adapter's port for a few seconds: the port is tried again meanwhile,
// and shows once it is let go, without opening the list.
TEST(PortListTest, ANewPortHeldForAMomentShowsOnceItIsLetGo) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}}, {}, {.pluggedInLater = {1}});
  auto prober = std::make_unique<PortHeldElsewhere>(rig.terminalPath(1));
  ASSERT_TRUE(prober->holding());
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    rig.plugIn(1);
    EXPECT_EQ(afterOpeningTheList(unit), Names{"COM1"});
    prober.reset();
    EXPECT_TRUE(waitFor([&] { return user::entries(unit.portList()) == Names{"COM1", "COM2"}; }, kSoon))
        << testing::PrintToString(user::entries(unit.portList()));
    user::closeWindow(unit);
  });
  EXPECT_EQ(exitCode, 0);
}

TEST(PortListTest, ThePickedPortPulledOutBeforeIdentificationIsToldAndClosed) {
  ProgramRig rig({deviceThatNeverAnswers(), DeviceSettings{}});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    user::pick(unit, 0);
    ASSERT_TRUE(waitFor([&] { return rig.device(0).report().received.size() == 4; }, kSoon));
    ASSERT_TRUE(unit.serialPort().isOpen());
    rig.unplug(0);
    EXPECT_EQ(afterOpeningTheList(unit), Names{"COM2"});
    EXPECT_EQ(statusText(unit), cp1251FromUtf8("Порт COM1 отключён."));
    EXPECT_EQ(user::text(unit.portList()), "");
    EXPECT_FALSE(unit.serialPort().isOpen());
    EXPECT_EQ(currentView(unit), views::kChoosingPort);
    // Another pick goes on as usual.
    user::pick(unit, 0);
    EXPECT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    user::closeWindow(unit);
  });
  EXPECT_EQ(exitCode, 0);
}

// The receive thread may identify a device while a pick the user made before that still waits in
// the message loop: that pick changes nothing.
TEST(PortListTest, APickThatArrivesAfterIdentificationIsIgnored) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    user::pick(unit, 0);
    ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    const std::string identified = statusText(unit);
    unit.portList().onSelect.fire(TData("COM2"));
    takeQueuedMessages();
    EXPECT_EQ(unit.serialPort().currentPortName(), "COM1");
    EXPECT_TRUE(unit.serialPort().isOpen());
    EXPECT_EQ(statusText(unit), identified);
    EXPECT_EQ(currentView(unit), views::kIdentified);
    user::closeWindow(unit);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(rig.device(1).report().received.empty());
}

TEST(PortListTest, AfterIdentificationTheListStaysAsItIs) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}}, {}, {.pluggedInLater = {1}});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    user::pick(unit, 0);
    ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    const std::string identified = statusText(unit);
    rig.plugIn(1);
    rig.unplug(0);
    // The list is disabled, so the user cannot open it; were it asked to, nothing changes.
    EXPECT_FALSE(user::enabled(unit.portList()));
    unit.portList().onDropDown.fire(TData());
    takeQueuedMessages();
    EXPECT_EQ(user::entries(unit.portList()), Names{"COM1"});
    EXPECT_EQ(statusText(unit), identified);
    EXPECT_TRUE(unit.serialPort().isOpen());
    user::closeWindow(unit);
  });
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
