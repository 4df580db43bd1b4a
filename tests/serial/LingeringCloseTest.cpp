// Closing a port whose device has stopped reading, on a pseudo terminal that the stalled-driver
// model makes behave as such a USB port (see StalledDriverModel.h).
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "SerialRig.h"
#include "StalledDriverModel.h"
#include "elements/THIEventFromData.h"
#include "serial/THIComAsync.h"
#include "tools/PseudoTerminal.h"

namespace {

class LingeringCloseTest : public testing::Test {
 protected:
  void SetUp() override {
    tree_.addEntry("ttyACM0", pty_.slavePath());
    com_ = std::make_unique<THIComAsync>(tree_.catalog());
    com_->PortName.link([] { return TData("COM1"); });
    com_->onOpenResult.link(results_.point());
  }
  void TearDown() override { stalled_driver::resume(); }
  // A pick of the port: close, then open.
  int pick() {
    com_->doClosePort(TData());
    com_->doOpenPort(TData());
    const std::vector<int> results = results_.numbers();
    return results.empty() ? -1 : results.back();
  }

  dispatch::ScopedSwitch dispatchOn_{true};
  PseudoTerminal pty_;
  PreparedTree tree_;
  Recorder results_;
  std::unique_ptr<THIComAsync> com_;
};

// The device stops reading with bytes on their way to it. The close on the user-interface thread
// returns without waiting for the driver; a pick of the port while that close is still under way
// is refused at once (the system would hold the open until the close ends); once the device reads
// again the close ends, its thread with it, and the port opens again.
TEST_F(LingeringCloseTest, ClosingAPortWhoseDeviceStoppedReadingDoesNotWaitForTheDriver) {
  // Counted after a first open and close: a sanitizer starts a thread of its own with the first
  // thread the program starts.
  ASSERT_EQ(pick(), 1);
  com_->doClosePort(TData());
  const std::size_t threadsBefore = threadCount();
  ASSERT_EQ(pick(), 1);
  com_->doSend(TData("VERS"));
  stalled_driver::stall(pty_.slavePath());

  auto closing = std::async(std::launch::async, [&] { com_->doClosePort(TData()); });
  if (closing.wait_for(60s) != std::future_status::ready) {
    stalled_driver::resume();
    closing.wait();
    FAIL() << "the close waited for the driver";
  }
  EXPECT_EQ(stalled_driver::closesEnded(), 0u) << "the close returned only once the driver let it";
  EXPECT_FALSE(com_->isOpen());
  ASSERT_TRUE(stalled_driver::waitUntilClosesWaiting(1, 10s)) << "the port was never closed";

  testing::internal::CaptureStderr();
  EXPECT_EQ(pick(), 0) << "a port whose close is under way opened";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("close is still under way"), std::string::npos);

  stalled_driver::resume();
  ASSERT_TRUE(stalled_driver::waitUntilClosesEnded(1, 10s));
  // The closing thread strikes the device off right after its close has ended.
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  testing::internal::CaptureStderr();
  while (pick() != 1 && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(10ms);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(com_->isOpen()) << "the port did not open again after its close had ended";
  com_->doClosePort(TData());
  while (threadCount() > threadsBefore && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(threadCount(), threadsBefore) << "a closing thread outlived its close";
}

}  // namespace
