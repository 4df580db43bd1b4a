#include "THIComAsync.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>
#include <vector>

#include "elements/Cp1251.h"
#include "serial/LineSettings.h"
#include "serial/PortName.h"

namespace {
// One chunk never needs more: the input queue is far smaller.
constexpr std::size_t kLargestRead = 64 * 1024;
// The element whose receive loop runs on this thread, if any.
thread_local const THIComAsync* receiveLoopOnThisThread = nullptr;

// The one place where the serial link speaks to a technician who started the tool from a terminal.
void tellOnStandardError(const std::string& line) {
  std::fprintf(stderr, "tarvenmolix-bootloader: %s\n", line.c_str());
  std::fflush(stderr);
}
}  // namespace

THIComAsync::THIComAsync(std::shared_ptr<PortCatalog> catalog) : catalog_(std::move(catalog)) {
  onQueued.link(workPoint(this, &THIComAsync::doReadQueued));
}

THIComAsync::~THIComAsync() noexcept {
  watcher_.reset();
  listing_.reset();  // a trial under way ends on the worker's own thread, which waits for nobody
  closePort();
}

void THIComAsync::doListPorts(const TData&) {
  if (listing_) {
    // Listed before: the whole table is raised again, once there is one.
    if (!firstTableRaised_) return;
    raised_.clear();
    raiseUnlistedPorts();
    return;
  }
  listing_ = std::make_unique<PortListingWorker>(catalog_, [this] { onPortsChanged.fire(TData()); });
  watcher_ = std::make_unique<PortWatcher>(catalog_->listingRoot(),
                                           [this] { listing_->ask(PortListingWorker::Reason::DeviceEvent); });
}

void THIComAsync::doRelistPorts(const TData&) {
  if (!listing_) return;
  std::optional<PostedListing> posted = listing_->take();
  if (!posted) {
    // Nothing new since the last listing: the machine is listed again, off this thread.
    listing_->ask(PortListingWorker::Reason::Asked);
    return;
  }
  takeIn(std::move(*posted));
}

void THIComAsync::takeIn(PostedListing posted) {
  for (const std::string& note : posted.notes) tellOnStandardError(note);
  tableNames_ = std::move(posted.names);
  firstTableRaised_ = true;
  for (const std::string& name : posted.removed) {
    if (raised_.erase(name) > 0) onPortRemoved.fire(TData(name));
    if (portName_.empty() || !sameNameIgnoringCase(name, portName_)) continue;
    closePort();
    portName_.clear();
    onPickedPortRemoved.fire(TData(portRemovedText(name)));
  }
  raiseUnlistedPorts();
}

void THIComAsync::raiseUnlistedPorts() {
  std::vector<std::string> names;
  for (const std::string& name : tableNames_)
    if (raised_.insert(name).second) names.push_back(name);
  for (const std::string& name : names) onPortListed.fire(TData(name));
}

std::string THIComAsync::portRemovedText(const std::string& portName) {
  return cp1251FromUtf8("Порт ") + portName + cp1251FromUtf8(" отключён.");
}

void THIComAsync::doOpenPort(const TData&) {
  if (open_.load()) return;
  portName_ = PortName.read().value_or(TData{}).toStr();
  const std::int32_t number = portNumberFromName(portName_);
  if (number == 0) {
    onOpenResult.fire(TData(0));
    return;
  }
  const std::optional<CatalogPort> listed = catalog_->portFor(portName_);
  if (!listed) {
    failOpen(portName_, {PortError::NotFound, "no such port in the list"});
    return;
  }
  openListed(*listed, number);
}

PortOutcome THIComAsync::openDevice(const CatalogPort& port) {
  if (open_.load()) return {PortError::Busy, "a port is open already"};
  portName_ = port.name;
  return openListed(port, 1);
}

PortOutcome THIComAsync::openListed(const CatalogPort& listed, std::int32_t number) {
  PortOutcome outcome;
  port_ = catalog_->open(listed.devicePath, outcome);
  ++session_;
  if (!port_) {
    failOpen(listed.devicePath, outcome);
    return outcome;
  }
  open_.store(true);

  outcome = port_->discardQueues();
  if (!outcome.failed()) {
    port_->requestQueueSizes(LineSettings.receiveQueueSize, LineSettings.sendQueueSize);
    outcome = port_->applyLineParameters(LineSettings);
    if (!outcome.failed() && !outcome.detail.empty()) tellOnStandardError(listed.devicePath + ": " + outcome.detail);
  }
  if (!outcome.failed()) outcome = port_->applyTimeLimits(LineSettings);
  if (!outcome.failed()) outcome = port_->applyWatchedConditions(LineSettings);
  if (!outcome.failed()) {
    // Learnt after the line parameters: they ask a bridge for its lowest latency.
    gatherGap_ = catalog_->gatherGapFor(listed);
    if (const auto advice = catalog_->latencyAdviceFor(listed)) tellOnStandardError(*advice);
    try {
      receiving_.store(true);
      endAfterDelivery_.store(false);
      receiveThread_ = std::jthread([this](std::stop_token stop) { receiveLoop(stop); });
    } catch (const std::system_error& failure) {
      receiving_.store(false);
      outcome = {PortError::Failed, std::string("cannot start the receive thread: ") + failure.what()};
    }
  }
  if (outcome.failed()) {
    closePort();
    failOpen(listed.devicePath, outcome);
    return outcome;
  }
  TData result(number);
  result.chain(TData(static_cast<std::int32_t>(session_)));
  onOpenResult.fire(result);
  return outcome;
}

void THIComAsync::failOpen(const std::string& devicePath, const PortOutcome& outcome) {
  if (!openFailuresQuiet_) tellOnStandardError("cannot open " + devicePath + ": " + outcome.detail);
  TData result(0);
  if (outcome.error == PortError::AccessDenied) result.chain(TData(PortCatalog::accessDeniedText(devicePath)));
  onOpenResult.fire(result);
}

void THIComAsync::doClosePort(const TData&) { closePort(); }

void THIComAsync::closePort() noexcept {
  if (!open_.load()) return;
  if (receiveLoopOnThisThread == this) {
    // Asked from inside a delivery: the thread cannot wait for itself. It ends after this delivery;
    // the port itself is closed by the next close on the user-interface thread.
    endAfterDelivery_.store(true);
    return;
  }
  if (receiveThread_.joinable()) {
    receiveThread_.request_stop();
    // A delivery may be sending a page to a line that stopped taking bytes: its writes give up at
    // once, so the delivery ends within moments whatever the line does.
    port_->abandonWrites();
    port_->interruptWait();
    receiveThread_.join();  // a delivery under way finishes first; it never waits for this thread
  }
  port_->close();
  port_.reset();
  open_.store(false);
}

void THIComAsync::doSend(const TData& value) {
  // A string is written from where it is held; any other kind through its text form.
  const std::string* held = value.heldStr();
  const std::string converted = held ? std::string() : value.toStr();
  const std::string_view bytes = held ? std::string_view(*held) : std::string_view(converted);
  if (!open_.load()) return;
  if (bytes.empty()) {
    onSent.fire(TData(0));
    return;
  }
  // The image goes one byte per send: those queue behind the write under way, so the line stays
  // busy. A longer text is a command ("VERS", "PUSK"): it has been written before its caller goes
  // on, so "PUSK" is with the driver before the upload counts as done.
  const WriteHold hold = bytes.size() == 1 ? WriteHold::UntilQueued : WriteHold::UntilWritten;
  const WriteResult result = port_->write(bytes, LineSettings.writeTimeLimit(bytes.size()), hold);
  const std::size_t written = result.error == PortError::None ? result.written : 0;
  onSent.fire(TData(static_cast<std::int32_t>(written)));
}

void THIComAsync::doReadQueued(const TData& value) {
  // Only the receive thread has the chunk's bytes to hand out.
  if (!open_.load() || receiveLoopOnThisThread != this || !incoming_) return;
  readInDelivery_.store(true);
  const std::int32_t wanted = value.toInt();
  const std::size_t count = wanted > 0 ? std::min(static_cast<std::size_t>(wanted), kLargestRead) : 0;
  // A read that could not be made delivers nothing; the loop's next wait tells whether the line
  // is still there.
  if (const auto chunk = incoming_->take(count)) {
    TData delivery(*chunk);
    delivery.chain(TData(static_cast<std::int32_t>(session_)));
    onReceived.fire(delivery);
  }
}

void THIComAsync::receiveLoop(const std::stop_token& stop) {
  receiveLoopOnThisThread = this;
  SerialBackend::raiseCurrentThreadPriority();
  IncomingChunks incoming(*port_, gatherGap_, kLargestRead, replyComplete_);
  incoming_ = &incoming;
  while (!stop.stop_requested() && !endAfterDelivery_.load()) {
    // Nothing more once the line has gone away (after its last queued bytes were delivered): the
    // loop ends here and the port stays logically open until doClosePort.
    const std::optional<std::size_t> ready = incoming.next();
    if (!ready || stop.stop_requested()) break;
    readInDelivery_.store(false);
    onQueued.fire(TData(static_cast<std::int32_t>(*ready)));
    // Nobody took the bytes (dispatch off, or onQueued not linked): they reach nobody, and are
    // dropped so that the next wait sleeps instead of returning at once.
    if (!readInDelivery_.load() && *ready > 0) incoming.dropUntaken(*ready);
    if (incoming.lineGone()) break;
  }
  incoming_ = nullptr;
  receiving_.store(false);
}
