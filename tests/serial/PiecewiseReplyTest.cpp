// A device's identification reply handed over in pieces, as each kind of port does it, through
// the serial port element and the identification unit linked as the main window links them; the
// device simulator on a pseudo terminal listed as a port of that kind.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "SerialRig.h"
#include "elements/THIEventFromData.h"
#include "identify/hiMultiElementEx_25386E0.h"
#include "serial/THIComAsync.h"
#include "tools/DeviceSimulator.h"
#include "tools/PseudoTerminal.h"

namespace {

struct PortKind {
  const char* name;
  const char* entry;
  const char* driver;  // as sysfs shows the port's driver
  std::optional<unsigned> latencyTimerMs;
};

class PiecewiseReplyTest : public testing::TestWithParam<PortKind> {
 protected:
  using Index = TClassMultiElementEx_25386E0;

  void SetUp() override {
    tree_.addEntry(GetParam().entry, pty_.slavePath());
    tree_.setDriver(GetParam().entry, GetParam().driver, GetParam().latencyTimerMs);
    com_ = std::make_unique<THIComAsync>(tree_.catalog());
    com_->PortName.link(dataPoint(&selected_, &THIEventFromData::value));
    identify_.event(Index::EventIndex::onOpenPort).link(workPoint(com_.get(), &THIComAsync::doOpenPort));
    com_->onOpenResult.link(identify_.work(Index::WorkIndex::doIdentify));
    identify_.event(Index::EventIndex::onSend).link(workPoint(com_.get(), &THIComAsync::doSend));
    com_->onReceived.link(identify_.work(Index::WorkIndex::doReply));
    identify_.event(Index::EventIndex::onFound).link(found_.point());
    identify_.event(Index::EventIndex::onNotFound).link(notFound_.point());
  }

  dispatch::ScopedSwitch dispatchOn_{true};
  PseudoTerminal pty_;
  PreparedTree tree_;
  THIEventFromData selected_;
  TClassMultiElementEx_25386E0 identify_;
  Recorder found_, notFound_;
  std::unique_ptr<THIComAsync> com_;
};

// The reply ("TARVENMOLIX MIRT 3.1") in 8-byte pieces 2 ms apart, as a 16550A's FIFO passes it
// on at 38462 bit/s: the first piece alone holds no space and would read as a foreign device.
TEST_P(PiecewiseReplyTest, AReplyInFifoSizedPiecesIdentifiesTheDevice) {
  DeviceSettings settings;
  settings.identificationChunkGap = 2ms;
  settings.identificationSplitAt = 8;
  settings.identificationInEqualPieces = true;
  DeviceSimulator device(pty_, settings);
  device.start();

  selected_.doData(TData("COM1"));
  identify_.work(Index::WorkIndex::doSelectPort)(TData("COM1"));
  ASSERT_TRUE(device.waitForIdentificationReplies(1, 10s));
  const bool answered = found_.waitForCount(1, 10s) || notFound_.waitForCount(1, 1s);
  ASSERT_TRUE(answered) << "the unit judged nothing";
  EXPECT_EQ(notFound_.size(), 0u) << "a piece of the reply was judged as the whole of it";
  EXPECT_EQ(found_.size(), 1u);
  EXPECT_EQ(identify_.identified().toInt(), 1);
  com_->doClosePort(TData());
}

INSTANTIATE_TEST_SUITE_P(Ports, PiecewiseReplyTest,
                         testing::Values(PortKind{"OnBoardUart", "ttyS0", "serial8250", {}},
                                         PortKind{"UsbCdcDevice", "ttyACM0", "cdc_acm", {}},
                                         // 50 ms, so that its gap is generous too on a loaded machine
                                         PortKind{"UsbBridge", "ttyUSB0", "ftdi_sio", 50u}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
