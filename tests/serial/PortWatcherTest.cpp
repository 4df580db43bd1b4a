// The watcher of ports that come and go, on a prepared tree's folder (the kernel's notifications of
// entries made and removed there; there is no udev daemon to drive here).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SerialRig.h"
#include "serial/PortWatcher.h"

namespace {

// The watch is lost: here the folder goes away and comes back (on the running system a burst of
// events overflows the monitor's socket, which then fails). The watcher tells at once, sets the
// watch up again once it can, and tells every later change, so the list keeps following.
TEST(PortWatcherTest, AWatchThatIsLostIsSetUpAgainAndChangesAreToldAfterIt) {
  PreparedTree tree;
  const std::string root = tree.catalog()->listingRoot();
  Recorder changes;
  PortWatcher watcher(root, [point = changes.point()] { point(TData()); });
  ASSERT_TRUE(watcher.watching());

  std::filesystem::remove_all(root);
  ASSERT_TRUE(changes.waitForCount(1)) << "the folder's removal was not told";
  std::filesystem::create_directories(root);
  const std::size_t toldBefore = changes.size();
  tree.addEntry("ttyUSB0", "");
  EXPECT_TRUE(changes.waitForCount(toldBefore + 1, 10s)) << "the watcher stopped following after losing its watch";
  EXPECT_TRUE(watcher.watching());
}

}  // namespace
