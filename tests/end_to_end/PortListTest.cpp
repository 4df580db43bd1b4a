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

// The list once the listing that opening it asked for has been done and taken in.
Names afterOpeningTheList(TClassSimpleForm_24C8870& unit) {
  user::openList(unit.portList());
  const THIComAsync& port = unit.serialPort();
  EXPECT_TRUE(waitFor([&] { return port.listingIdle() && !port.listingPosted(); }, kSoon)) << "the listing did not end";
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
        user::openList(unit.portList());
        takeQueuedMessages();
        EXPECT_EQ(user::entries(unit.portList()), Names{});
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

// A port let go by another program brings no notice from the system: opening the list finds it,
// once a few seconds have passed since it was tried in vain (not at every opening of the list).
TEST(PortListTest, APortLetGoByItsHolderIsListedWhenTheListIsOpened) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}});
  auto holder = std::make_unique<PortHeldElsewhere>(rig.devicePath(0));
  ASSERT_TRUE(holder->holding());
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    EXPECT_EQ(user::entries(unit.portList()), Names{"COM1"});  // ttyUSB1
    EXPECT_EQ(afterOpeningTheList(unit), Names{"COM1"});
    holder.reset();
    EXPECT_TRUE(waitFor([&] { return afterOpeningTheList(unit) == Names{"COM1", "COM2"}; }, kSoon))
        << testing::PrintToString(user::entries(unit.portList()));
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

// A re-list that tries a port for long (a paired Bluetooth COM port's open takes seconds, then
// fails) runs beside the window: the list opens at once while that trial is still under way.
TEST(PortListTest, AReListTryingAPortForLongDoesNotHoldTheOpeningOfTheList) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}}, {}, {.pluggedInLater = {1}});
  TrialHold hold;
  rig.holdTrialOf(1, [&hold] { hold.whileTrying(); });
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    rig.plugIn(1);
    // The system's notice of the new port starts its trial; the message loop runs meanwhile.
    ASSERT_TRUE(waitFor([&] { return hold.trying(); }, kSoon)) << "the window waited for the trial";
    user::openList(unit.portList());
    takeQueuedMessages();
    EXPECT_TRUE(hold.trying()) << "the opening of the list waited for the trial";
    EXPECT_EQ(user::entries(unit.portList()), Names{"COM1"});
    hold.letGo();
    EXPECT_TRUE(waitFor([&] { return user::entries(unit.portList()) == Names{"COM1", "COM2"}; }, kSoon))
        << testing::PrintToString(user::entries(unit.portList()));
    user::closeWindow(unit);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(hold.letGoInTime()) << "the trial was not let go by the session: the window waited for it";
}

// The user picks another port while the device on the first is being found (its reply accepted,
// the window not told yet): one of the two wins whole. Here the identification does: the other
// port is not opened, and the first stays open and identified.
TEST(PortListTest, APickRacingTheIdentificationOpensNoOtherPort) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}});
  TrialHold statusHold;  // the same kind of hold, here on the receive thread
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    unit.identificationUnit().onStatus.link([&](const TData& status) {
      statusHold.whileTrying();
      unit.statusLine().doText(status);
    });
    user::pick(unit, 0);
    ASSERT_TRUE(waitFor([&] { return statusHold.trying(); }, kSoon)) << "no reply was judged";
    user::pick(unit, 1);
    statusHold.letGo();
    EXPECT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    EXPECT_EQ(unit.serialPort().currentPortName(), "COM1");
    EXPECT_TRUE(unit.serialPort().isOpen());
    user::closeWindow(unit);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(statusHold.letGoInTime()) << "the pick waited for the delivery under way";
  EXPECT_EQ(text(rig.device(1).report().received), "") << "the other port was opened and asked";
}

// The adapter pulled out after its device was identified, before "Записать": the user is told and
// may pick again.
TEST(PortListTest, TheIdentifiedPortPulledOutBeforeTheUploadIsToldAndAnotherCanBePicked) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}}, {}, {.pluggedInLater = {1}});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    user::pick(unit, 0);
    ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    rig.plugIn(1);
    rig.unplug(0);
    EXPECT_TRUE(waitFor([&] { return statusText(unit) == cp1251FromUtf8("Порт COM1 отключён."); }, kSoon))
        << statusText(unit);
    EXPECT_TRUE(waitForView(unit, views::kChoosingPort, kSoon)) << currentView(unit);
    EXPECT_FALSE(unit.serialPort().isOpen());
    EXPECT_TRUE(waitFor([&] { return user::entries(unit.portList()) == Names{"COM2"}; }, kSoon))
        << testing::PrintToString(user::entries(unit.portList()));
    user::pick(unit, 0);
    EXPECT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    EXPECT_EQ(unit.serialPort().currentPortName(), "COM2");
    user::closeWindow(unit);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(text(rig.device(1).report().received), "VERS");
}

// Once "Записать" was pressed the list is left alone: a port that comes or goes changes neither the
// list nor the upload under way.
TEST(PortListTest, OnceTheUploadStartedTheListStaysAsItIs) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}}, {}, {.pluggedInLater = {1}});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    user::pick(unit, 0);
    ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    const std::string identified = statusText(unit);
    user::pressWrite(unit);
    rig.plugIn(1);
    rig.unplug(0);
    unit.portList().onDropDown.fire(TData());
    EXPECT_TRUE(waitForView(unit, views::kSuccess, 60s)) << currentView(unit);
    EXPECT_EQ(user::entries(unit.portList()), Names{"COM1"});
    EXPECT_EQ(statusText(unit), identified);
    user::pressOk(unit);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(rig.device(0).waitForPusk(kSoon));
}

}  // namespace
