// The whole program as a user runs it with the line behaving as USB serial adapters make it
// behave: replies cut into pieces, a port the user may not open, and a close that comes while the
// success hold is under way.

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <QFontMetrics>
#include <QLineEdit>

#include "app/qt/QtAccess.h"
#include "elements/THISleep.h"
#include "serial/PortCatalog.h"
#include "tests/end_to_end/ProgramRig.h"
#include "tools/DeviceScenarios.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSoon = 10s;
constexpr auto kUpload = 600s;

std::string statusText(const TClassSimpleForm_24C8870& unit) { return unit.statusLine().text().toStr(); }

struct CutCase {
  const char* name;
  const char* scenario;  // empty: the device as it comes, every reply whole
  bool bridge;  // the port looks like a USB bridge to the catalog (its long gap); else a UART's gap
  bool succeeds;
};

class CutAcknowledgements : public testing::TestWithParam<CutCase> {};

// The whole image, so that the final acknowledgement comes where the tool awaits it: after the last
// page, when a bare checksum is only its start.
TEST_P(CutAcknowledgements, AWholeUploadEndsAsTheGapDecides) {
  const CutCase& c = GetParam();
  DeviceSettings device;
  if (*c.scenario != '\0') ASSERT_TRUE(applyDeviceScenario(c.scenario, device));
  ProgramRig::Ports ports;
  // A latency timer of 250 ms (a gap of half a second): the pieces, 1 ms apart on the device's
  // side, stay within the gap even when a loaded machine keeps the simulator's thread waiting for
  // the processor. A reply goes on as soon as it is whole, so the long gap costs nothing here.
  if (c.bridge) ports.bridge = BridgeLook{.driver = "ftdi_sio", .latencyTimerMs = 250};
  ProgramRig rig({device}, {.silenceInterval = std::chrono::hours(1)}, ports);
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    user::pick(unit, 0);
    ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    user::pressWrite(unit);
    ASSERT_TRUE(waitFor([&] { return currentView(unit) == views::kSuccess || currentView(unit) == views::kError; },
                        kUpload))
        << currentView(unit);
    EXPECT_EQ(currentView(unit), c.succeeds ? views::kSuccess : views::kError)
        << "progress " << unit.uploadProgress().bar().position();
    user::pressOk(unit);
  });
  EXPECT_EQ(exitCode, 0);
  const DeviceReport report = rig.device(0).report();
  if (c.succeeds) {
    EXPECT_EQ(report.pagesAcknowledged(), kDefaultPageCount);
    EXPECT_TRUE(text(report.received) == "VERS" + firmwareFileBytes() + "PUSK")
        << "the device got " << report.received.size() << " bytes";
  } else {
    EXPECT_FALSE(report.puskReceived);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, CutAcknowledgements,
    testing::Values(CutCase{"EveryAckCutOnABridgePort", "cut-acks", true, true},
                    CutCase{"SomeAcksCutAtRandomOnABridgePort", "cut-acks-random", true, true},
                    // Each reply passed on at 1-ms ticks after its bytes' line time: cut wherever a
                    // tick falls, most of them whole.
                    CutCase{"AcksAtAdapterTicksOnABridgePort", "adapter-ticks", true, true},
                    CutCase{"WholeAcksOnABridgePort", "", true, true},
                    // A port that is no bridge gathers too (a UART's gap): whole acknowledgements
                    // still go on at once, and the upload ends as on a bridge.
                    CutCase{"WholeAcksOnAUartPort", "", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionTest, APortTheUserMayNotOpenIsListedAndItsPickSaysWhy) {
  ProgramRig rig({DeviceSettings{}, DeviceSettings{}}, {}, {.accessDenied = {0}});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    ASSERT_EQ(unit.portList().entries(), (std::vector<std::string>{"COM1", "COM2"}));
    user::pick(unit, 0);
    EXPECT_EQ(statusText(unit), PortCatalog::accessDeniedText(rig.devicePath(0)));
    // The whole sentence fits the status line (the path of a first adapter, as users see it).
    const QLineEdit* line = qtEdit(unit.statusLine());
    const QString longest = QString::fromStdString(
        std::string("Нет доступа к /dev/ttyUSB10: нужна группа dialout."));
    EXPECT_LE(line->fontMetrics().horizontalAdvance(longest), line->contentsRect().width() - 4)
        << "wider than the status line";
    EXPECT_EQ(currentView(unit), views::kChoosingPort);

    user::pick(unit, 1);  // another pick is possible, and finds the device
    ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    user::closeWindow(unit);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(text(rig.device(0).report().received), "") << "nothing reaches a port that did not open";
}

// The rare order in which the success hold begins over the error view: a rejected reply shows the
// error view, then a reply that matches as final starts the hold while the window takes input.
TEST(LateHoldTest, OkDuringTheHoldEndsItAndNoSuccessViewFollows) {
  DeviceSettings device;
  // Page 2, not page 0: a rejection that comes while the click's own handling still runs would be
  // followed by that handling disabling the window.
  device.wrongChecksumAtPage = 2;
  ProgramRig rig({device}, {.successHold = std::chrono::microseconds(60'000'000), .silenceInterval = std::chrono::hours(1)});
  bool heldWhenOkPressed = false;
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    user::pick(unit, 0);
    ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon));
    user::pressWrite(unit);
    ASSERT_TRUE(waitForView(unit, views::kError, kSoon)) << currentView(unit);

    // The right checksum after page 2 with "FZ": accepted as final; "PUSK" goes out, the hold begins.
    ASSERT_TRUE(rig.device(0).waitForImageBytes(3 * 256, kSoon));
    const std::uint16_t crc = rig.device(0).report().checksum;
    const char finalAck[] = {static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF), 'F', 'Z'};
    ASSERT_EQ(::write(rig.deviceEnd(0), finalAck, sizeof finalAck), static_cast<ssize_t>(sizeof finalAck));
    ASSERT_TRUE(waitFor([&] { return unit.successDelay().holding(); }, kSoon));

    heldWhenOkPressed = unit.successDelay().holding();
    user::pressOk(unit);  // returns once the close has run: the hold ended and the port closed
    EXPECT_TRUE(unit.mainWindow().closed());
    EXPECT_FALSE(unit.serialPort().isOpen());
    EXPECT_FALSE(unit.successDelay().holding());
    EXPECT_EQ(currentView(unit).successShown, false) << "no success view after the close";
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(heldWhenOkPressed);
  EXPECT_TRUE(rig.device(0).report().received.size() >= 3 * 256 + 4);
}

}  // namespace
