#include "ProgramEntry.h"

#include <memory>

#include "app/MessageLoop.h"
#include "app/StartHandlers.h"
#include "elements/Dispatch.h"

namespace {
const char* const kInfoSwitch = "/ih";
const char* const kInfoText = "Сделано в HiAsm.";
const char* const kInfoCaption = "HiAsm Info";
}  // namespace

int runEntry(const std::vector<std::string>& arguments, EntryOptions options) {
  const std::string first = arguments.empty() ? std::string() : arguments.front();
  if (first == kInfoSwitch) {
    (options.showInfoBox ? options.showInfoBox : showInfoMessageBox)(kInfoText, kInfoCaption);
    return 0;
  }

  auto unit = std::make_unique<TClassSimpleForm_24C8870>(options.window);
  if (options.built) options.built(*unit);

  MessageLoop loop;
  unit->mainWindow().whenClosed([&loop] { loop.quit(); });

  showTaskbarEntry(kMainWindowCaption, kMainWindowIcon);

  dispatch::setOn(true);
  startHandlers::runAll();

  if (options.running) loop.post([&] { options.running(*unit); });
  if (!unit->mainWindow().closed()) loop.run();

  // The loop may also end without a close (the application was told to quit): nothing that the
  // teardown sets off may reach another element either way.
  dispatch::setOn(false);
  unit.reset();
  return 0;
}
