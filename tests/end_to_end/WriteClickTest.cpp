// The "Записать" click and a rejection that comes before the click's own handling is over: the
// device may answer the first page, and the answer be judged on the receive thread, while the user
// interface thread is still between sending that page and disabling the window. The error view
// must still end up usable.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/StartHandlers.h"
#include "elements/Dispatch.h"
#include "tests/end_to_end/ProgramRig.h"

namespace {

using namespace std::chrono_literals;

TEST(WriteClickTest, ARejectionDuringTheClickLeavesTheErrorViewEnabled) {
  PreparedPortTree noPorts{{}};
  MainWindowOptions options;
  options.ports = noPorts.catalog();
  options.silenceInterval = std::chrono::hours(1);
  auto unit = std::make_unique<TClassSimpleForm_24C8870>(options);
  dispatch::setOn(true);
  startHandlers::runAll();

  unit->identificationUnit().onFound.fire(TData("TARVENMOLIX"));
  ASSERT_TRUE(waitForView(*unit, views::kIdentified, 5s)) << currentView(*unit);

  // The last byte of the first page goes out; the answer comes back wrong and the receive thread
  // reports it before the click's handling goes on.
  TClassMultiElementEx_2538BB0& upload = unit->uploadUnit();
  int bytesSent = 0;
  upload.onSend.link([&](const TData&) {
    if (++bytesSent != 256) return;
    std::thread receiveThread([&] { upload.onUploadError.fire(TData("AB")); });
    receiveThread.join();
  });
  user::pressWrite(*unit);

  EXPECT_TRUE(waitForView(*unit, views::kError, 5s)) << currentView(*unit);
  EXPECT_EQ(bytesSent, 256);

  user::pressOk(*unit);  // the way out works
  EXPECT_TRUE(waitFor([&] { return unit->mainWindow().closed(); }, 5s));
  unit.reset();
}

}  // namespace
