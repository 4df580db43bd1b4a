/*
 * Runs one port's part of identify or write on its own thread. Each try builds a Cycle, which
 * wires the serial port, a reply router, the identification unit and the upload unit as the main
 * window wires them. Callbacks from the port's receive thread and the upload's silence timer note
 * what happened under the Cycle's mutex and wake the runner, which waits on the Cycle's condition
 * variable. runCycle opens the port, waits for the answer to "VERS" (retrying when waiting for a
 * device), uploads, holds through the start, and ends through one finish that tells the sink and
 * submits the record. run repeats cycles for --repeat, using waitUntilGone between devices.
 */
#include "DeviceRunner.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "identify/ReplyWords.h"
#include "identify/hiMultiElementEx_25386E0.h"
#include "program/RecordedFacts.h"
#include "serial/THIComAsync.h"
#include "serial/THICommutator.h"
#include "upload/hiMultiElementEx_2538BB0.h"

namespace {

using Clock = std::chrono::steady_clock;

// Progress is told every few pages, and at the last one.
constexpr std::size_t kProgressStep = 8;
// Used only to turn acknowledged pages into bytes per second.
constexpr std::size_t kPageBytes = 256;

// Each port error gets its own wording; any error not named here gets the generic text with the
// detail.
std::string openFailureText(const PortOutcome& outcome) {
  switch (outcome.error) {
    case PortError::NotFound: return "port not found: " + outcome.detail;
    case PortError::Busy: return "port held by another program: " + outcome.detail;
    case PortError::AccessDenied: return "no permission to open the port (join the dialout group): " + outcome.detail;
    case PortError::NotATerminal: return "not a serial terminal: " + outcome.detail;
    default: return "cannot open the port: " + outcome.detail;
  }
}

// Sleeps, unless a stop is asked for first.
void sleepFor(std::stop_token stop, std::chrono::milliseconds pause) {
  // The mutex is local and the predicate always false, so the wait ends only when the pause runs
  // out or a stop is requested. Spurious wakeups loop back into the wait.
  std::mutex idle;
  std::unique_lock lock(idle);
  std::condition_variable_any().wait_for(lock, stop, pause, [] { return false; });
}

}  // namespace

// One device on the port: the units of one identification and one upload, wired as the main
// window wires them, and what they have told so far.
class DeviceRunner::Cycle {
 public:
  // The upload unit is built with the silence interval, which sets how fast its silence ticks
  // come.
  Cycle(const RunnerSettings& settings, std::function<void(std::size_t pages, double bytesPerSecond)> onPages)
      : upload_(settings.silenceInterval), port_(settings.catalog), onPages_(std::move(onPages)) {
    // While a device is waited for, the port is tried again and again: only the final failure is told.
    port_.setOpenFailuresQuiet(settings.waitForDevice || settings.repeat);
    using IdentificationWork = TClassMultiElementEx_25386E0::WorkIndex;
    using IdentificationEvent = TClassMultiElementEx_25386E0::EventIndex;
    using IdentificationData = TClassMultiElementEx_25386E0::DataIndex;
    using UploadWork = TClassMultiElementEx_2538BB0::WorkIndex;
    using UploadEvent = TClassMultiElementEx_2538BB0::EventIndex;
    TClassMultiElementEx_25386E0& identification = identification_;
    TClassMultiElementEx_2538BB0& upload = upload_;

    // Taken once so the lambda below can forward the reply after storing it.
    const WorkPoint identificationReply = identification.work(IdentificationWork::doReply);
    // Source event                                             target work point
    const std::pair<Event*, WorkPoint> links[] = {
        {&port_.onOpenResult,                                   identification.work(IdentificationWork::doIdentify)},
        {&identification.event(IdentificationEvent::onSend),    workPoint(&port_, &THIComAsync::doSend)},
        {&upload.event(UploadEvent::onSend),                    workPoint(&port_, &THIComAsync::doSend)},
        {&port_.onSent,                                         upload.work(UploadWork::doSent)},
        {&port_.onReceived,                                     workPoint(&router_, &THICommutator::doRoute)},
        {&router_.output(0),                                    [this, identificationReply](const TData& reply) {
                                                                  // Stored before the identification unit sees the
                                                                  // reply, so a found report raised while handling it
                                                                  // already has the reply text in place for the
                                                                  // runner.
                                                                  remember([&] { lastReply_ = reply.toStr(); });
                                                                  identificationReply(reply);
                                                                }},
        {&router_.output(1),                                    upload.work(UploadWork::doReply)},
        {&identification.event(IdentificationEvent::onFound),   [this](const TData&) { remember([&] { found_ = true; }); }},
        {&identification.event(IdentificationEvent::onNotFound), [this](const TData& word) {
                                                                  remember([&] { notFound_ = word.toStr(); });
                                                                }},
        {&upload.event(UploadEvent::onProgress),                [this](const TData& pages) { progress(pages.toInt()); }},
        {&upload.event(UploadEvent::onUploadDone),              [this](const TData&) { remember([&] { uploadDone_ = true; }); }},
        {&upload.event(UploadEvent::onUploadError),             [this](const TData& error) {
                                                                  remember([&] { uploadError_ = error; });
                                                                }},
    };
    // Each source event is linked to one target work point. A reply reaches identification or
    // upload only through the router's two outputs.
    for (const auto& [source, target] : links) source->link(target);
    // The router takes its route index from the identification unit's Identified data.
    router_.RouteIndex.link(identification.data(IdentificationData::Identified));
    constexpr std::size_t routedToUpload = 1;
    // Output 1's replies are complete when the upload unit says so. The port asks the router
    // whether the bytes so far form a complete reply.
    router_.setCompleteness(routedToUpload, [&upload](std::string_view bytes) { return upload.replyComplete(bytes); });
    port_.setReplyCompleteness([this](std::string_view bytes) { return router_.replyComplete(bytes); });
  }

  ~Cycle() noexcept {
    // The receive thread delivers to the units: it ends first; then the silence timer.
    port_.doClosePort(TData());
    upload_.endSilenceTimer();
  }

  PortOutcome open(const CatalogPort& port) { return port_.openDevice(port); }
  void close() { port_.doClosePort(TData()); }
  void askAgain() { port_.doSend(TData(std::string("VERS"))); }
  // The start time is reset here, so bytes per second counts from the upload and not from the
  // Cycle's construction.
  void startUpload() {
    remember([&] { uploadStarted_ = Clock::now(); });
    upload_.doStartUpload(TData(0));
  }
  // A port still open but no longer receiving counts as a line that has gone away.
  bool lineGone() const { return !port_.receiving(); }

  // Waits until `settled` holds for what the units told, the deadline passes or a stop is asked for.
  template <typename Condition>
  bool waitFor(std::stop_token stop, Clock::time_point deadline, Condition settled) {
    // Returns whether the condition held, which is false on timeout or when a stop is requested.
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, stop, deadline, [&] { return settled(); });
  }
  template <typename Condition>
  bool waitFor(std::stop_token stop, Condition settled) {
    std::unique_lock lock(mutex_);
    // Without a deadline, only the condition or a stop ends the wait. The upload unit's own
    // silence reports bound it.
    return changed_.wait(lock, stop, [&] { return settled(); });
  }
  template <typename Read>
  auto read(Read reader) {
    // The fields below are shared with the receive and timer threads, so the runner reads them
    // only through here or waitFor.
    std::lock_guard lock(mutex_);
    return reader();
  }

  // Written only through remember, under mutex_.
  bool found_ = false;
  std::optional<std::string> notFound_;
  std::string lastReply_;
  bool uploadDone_ = false;
  std::optional<TData> uploadError_;
  std::size_t pages_ = 0;

 private:
  template <typename Change>
  void remember(Change change) {
    {
      // The change is made under the lock and waiters are woken after it is released, so they do
      // not wake into a held mutex.
      std::lock_guard lock(mutex_);
      change();
    }
    changed_.notify_all();
  }
  void progress(std::int32_t pages) {
    // A negative count becomes 0.
    const std::size_t count = pages > 0 ? static_cast<std::size_t>(pages) : 0;
    double bytesPerSecond = 0;
    remember([&] {
      pages_ = count;
      const double seconds = std::chrono::duration<double>(Clock::now() - uploadStarted_).count();
      bytesPerSecond = seconds > 0 ? static_cast<double>(count * kPageBytes) / seconds : 0;
    });
    // Counts 8 and 16 are told (multiples of 8), 9 is not, and 1015 is told because 1015 + 1
    // reaches 1016. At 16 pages after 2 s, 16 × 256 = 4096 bytes gives 2048 bytes per second.
    if (count % kProgressStep == 0 || count + 1 >= kImagePages) onPages_(count, bytesPerSecond);
  }

  std::mutex mutex_;
  std::condition_variable_any changed_;
  // Construction time until startUpload resets it.
  Clock::time_point uploadStarted_ = Clock::now();
  // Destroyed in reverse: the port (and its receive thread) first, the units after it.
  TClassMultiElementEx_25386E0 identification_;
  TClassMultiElementEx_2538BB0 upload_;
  THICommutator router_;
  THIComAsync port_;
  std::function<void(std::size_t, double)> onPages_;
};

DeviceRunner::DeviceRunner(std::size_t index, std::string portText, CatalogPort port, RunnerSettings settings,
                           EventSink& sink)
    : index_(index), portText_(std::move(portText)), port_(std::move(port)), settings_(std::move(settings)), sink_(sink) {}

// Fills only what every event shares: kind, the port's place and text, and the cycle. Callers add
// the rest.
DeviceEvent DeviceRunner::event(DeviceEvent::Kind kind, std::size_t cycle) const {
  DeviceEvent event;
  event.kind = kind;
  event.device = index_;
  event.port = portText_;
  event.cycle = cycle;
  return event;
}

// For --repeat: with devices done, failed, then a stop while waiting, the result is the failed one
// with devicesDone 1. With two done and no failure, the result is Success with "2 devices
// updated". With none done, it is Interrupted with "0 devices updated".
DeviceResult DeviceRunner::run(std::stop_token stop) {
  std::optional<DeviceResult> firstFailure;
  std::size_t devicesDone = 0;
  for (std::size_t cycle = 1;; ++cycle) {
    DeviceResult result = runCycle(stop, cycle);
    if (result.code == ExitCode::Success) ++devicesDone;
    result.devicesDone = devicesDone;
    if (!settings_.repeat) return result;
    // The jig's loop goes on past a failed device (told, and kept for the exit code) and ends only
    // by a stop: a stop while it waits for the next device is its normal end.
    const bool stoppedWhileWaiting = result.code == ExitCode::Interrupted && result.designation.empty();
    if (result.code == ExitCode::Interrupted && !stoppedWhileWaiting) return result;
    // waitUntilGone returns false only on a stop, which ends the loop as a stop while waiting
    // does.
    if (stoppedWhileWaiting || !waitUntilGone(stop)) {
      DeviceResult end = firstFailure.value_or(result);
      end.devicesDone = devicesDone;
      if (!firstFailure) {
        end.code = devicesDone > 0 ? ExitCode::Success : ExitCode::Interrupted;
        end.reason = std::to_string(devicesDone) + " devices updated";
      }
      return end;
    }
    // Only the first failed device is kept, so later failures do not change the exit code.
    if (result.code != ExitCode::Success && !firstFailure) firstFailure = result;
  }
}

// Ends every path through finish, so each cycle delivers exactly one end event and, for a recorded
// write, exactly one record.
DeviceResult DeviceRunner::runCycle(std::stop_token stop, std::size_t cycle) {
  const Clock::time_point began = Clock::now();
  const bool waiting = settings_.waitForDevice || settings_.repeat;
  DeviceResult result;
  UpdateRecord attempt = settings_.recordBase;
  // The upload unit tells its progress up to the page before the last; the last one's
  // acknowledgement is its end, and the attempt's, as in the window's records: the start-up hold
  // after "PUSK" is not part of it.
  bool allAcknowledged = false;
  attempt.start = std::chrono::system_clock::now();
  attempt.port = portText_;
  // The record's reason is the command line's own words unless `recordReason` says it as the
  // window's records do.
  const auto finish = [&](ExitCode code, std::string reason, std::string recordReason = {}) {
    // With --repeat, a stop while no device has answered ends the loop: no attempt was made.
    const bool noAttempt = settings_.repeat && code == ExitCode::Interrupted && result.designation.empty();
    if (settings_.records && settings_.upload && !noAttempt) {
      if (!allAcknowledged) attempt.end = std::chrono::system_clock::now();
      attempt.result = code == ExitCode::Success       ? update_result::kDone
                       : code == ExitCode::Interrupted ? update_result::kInterrupted
                                                       : update_result::kFailed;
      attempt.reason = recordReason.empty() ? reason : std::move(recordReason);
      attempt.pagesAcknowledged = allAcknowledged ? attempt.pagesTotal : static_cast<int>(result.page);
      settings_.records->submit(attempt);
    }
    result.code = code;
    result.reason = std::move(reason);
    result.elapsed = Clock::now() - began;
    DeviceEvent told = event(code == ExitCode::Interrupted ? DeviceEvent::Kind::Interrupted
                             : code == ExitCode::Success   ? DeviceEvent::Kind::Done
                                                           : DeviceEvent::Kind::Failed,
                             cycle);
    told.failure = code;
    told.reason = result.reason;
    told.page = result.page;
    told.designation = result.designation;
    told.version = result.version;
    told.elapsed = result.elapsed;
    sink_.deliver(told);
    return result;
  };
  // Told once per cycle, before the first try.
  if (waiting) sink_.deliver(event(DeviceEvent::Kind::Waiting, cycle));

  // Open, ask "VERS", and wait for the answer; while waiting for a device, again and again.
  const std::chrono::milliseconds answerWait = TClassMultiElementEx_2538BB0::kSilentTicksLimit * settings_.silenceInterval;
  std::unique_ptr<Cycle> units;
  for (;;) {
    if (stop.stop_requested()) return finish(ExitCode::Interrupted, "interrupted before the device answered");
    // A fresh Cycle for each try. The reset below closes the port before the pause, so retries
    // never keep it open.
    units = std::make_unique<Cycle>(settings_, [this, cycle](std::size_t pages, double bytesPerSecond) {
      DeviceEvent told = event(DeviceEvent::Kind::Progress, cycle);
      told.page = pages;
      told.bytesPerSecond = bytesPerSecond;
      sink_.deliver(told);
    });
    const PortOutcome opened = units->open(port_);
    if (opened.failed()) {
      // Only these errors may clear up later, and only when waiting. Anything else, such as no
      // permission, ends the cycle at once.
      const bool mayComeLater = opened.error == PortError::NotFound || opened.error == PortError::LineGone ||
                                opened.error == PortError::Busy;
      if (!waiting || !mayComeLater) return finish(ExitCode::PortUnusable, openFailureText(opened));
    } else {
      // Settles on either answer from the identification unit. A timeout leaves settled false.
      const bool settled = units->waitFor(stop, Clock::now() + answerWait,
                                          [&] { return units->found_ || units->notFound_.has_value(); });
      if (stop.stop_requested()) return finish(ExitCode::Interrupted, "interrupted before the device answered");
      // A found device leaves the loop with its Cycle still open for the upload.
      if (settled && units->read([&] { return units->found_; })) break;
      if (!waiting) {
        if (settled) {
          const std::string word = units->read([&] { return *units->notFound_; });
          return finish(ExitCode::NoDevice, "not a Tarvenmolix device (it answered \"" + word + "\")");
        }
        // Without an answer, a line that has gone away and plain silence get different reasons,
        // both with the NoDevice code.
        return finish(ExitCode::NoDevice, units->lineGone() ? "the port went away before a device answered"
                                                            : "no device answered \"VERS\"");
      }
    }
    units.reset();
    sleepFor(stop, settings_.retryInterval);
  }

  // The reply's words are the reply word, the designation and the version.
  const auto [reply, designation, version] = splitReplyWords(units->read([&] { return units->lastReply_; }));
  result.designation = designation;
  result.version = version;
  attempt.designationBefore = recordedDeviceWord(designation);
  attempt.versionBefore = recordedDeviceWord(version);
  // Read from the system's device tree while the port is held open by this Cycle.
  attempt.adapter = adapterDetailsOf(port_, settings_.catalog->listingRoot(), settings_.devRoot);
  DeviceEvent found = event(DeviceEvent::Kind::Found, cycle);
  found.designation = designation;
  found.version = version;
  sink_.deliver(found);
  // identify ends here, after Found. No record is submitted, since records are made only for
  // uploads.
  if (!settings_.upload) return finish(ExitCode::Success, "identified");

  units->startUpload();
  units->waitFor(stop, [&] { return units->uploadDone_ || units->uploadError_.has_value(); });
  result.page = units->read([&] { return units->pages_; });
  const int pages = static_cast<int>(result.page);
  // A stop that comes after the upload finished does not count as an interruption. The run goes on
  // to the start hold.
  if (stop.stop_requested() && !units->read([&] { return units->uploadDone_; })) {
    units->close();
    return finish(ExitCode::Interrupted, "interrupted during the upload",
                  update_reason::interrupted("the command was stopped", pages));
  }
  if (const std::optional<TData> error = units->read([&] { return units->uploadError_; })) {
    // Silence on a line that has gone away is a pulled-out adapter, not a silent device.
    const bool lineGone = units->lineGone();
    units->close();
    // An integer equal to the silent-tick limit is silence, a string equal to the run command is
    // an unwritten "PUSK", and any other error is a refused page.
    if (error->isInt() && error->toInt() == TClassMultiElementEx_2538BB0::kSilentTicksLimit)
      return lineGone ? finish(ExitCode::PortLost, "the port went away during the upload", update_reason::portLost(pages))
                      : finish(ExitCode::DeviceSilent, "the device fell silent during the upload",
                               update_reason::silence(pages));
    if (error->isStr() && error->toStr() == TClassMultiElementEx_2538BB0::kRunCommand)
      return lineGone ? finish(ExitCode::PortLost, "the port went away before the run command PUSK was written",
                               update_reason::runCommandNotWritten(true, pages))
                      : finish(ExitCode::DeviceSilent, "the line stopped taking bytes: the run command PUSK was not written",
                               update_reason::runCommandNotWritten(false, pages));
    // With 40 pages acknowledged, the message names page 41, the first one not acknowledged.
    return finish(ExitCode::PageRefused,
                  "the device refused page " + std::to_string(result.page + 1) + " (it answered " + error->toStr() +
                      ", not the running checksum)",
                  update_reason::wrongAcknowledgement(pages, error->toStr()));
  }

  // "PUSK" is with the driver: the device starts its new firmware and must be left alone meanwhile.
  allAcknowledged = true;
  // The record's end is the last acknowledgement, so the start hold is not part of the attempt.
  attempt.end = std::chrono::system_clock::now();
  DeviceEvent starting = event(DeviceEvent::Kind::Starting, cycle);
  starting.page = result.page;
  sink_.deliver(starting);
  // The condition never holds, so waitFor returns false both on timeout and on stop. heldOut is
  // true only when the full hold passed without a stop.
  const bool heldOut = !units->waitFor(stop, Clock::now() + settings_.startHold, [] { return false; }) &&
                       !stop.stop_requested();
  units->close();
  if (!heldOut)
    return finish(ExitCode::Interrupted, "interrupted while the device was starting",
                  "interrupted: the command was stopped while the device was starting, all " +
                      std::to_string(attempt.pagesTotal) + " pages acknowledged, PUSK sent");
  return finish(ExitCode::Success, "updated", update_reason::done(attempt.pagesTotal));
}

// Returns true once the port will not open or nothing answers within answerWait. Any answer, even
// a wrong one, means the device is still there. Returns false on a stop.
bool DeviceRunner::waitUntilGone(std::stop_token stop) {
  // The device that is done stays until it no longer answers "VERS" or its port goes away.
  const std::chrono::milliseconds answerWait = TClassMultiElementEx_2538BB0::kSilentTicksLimit * settings_.silenceInterval;
  while (!stop.stop_requested()) {
    auto units = std::make_unique<Cycle>(settings_, [](std::size_t, double) {});
    if (units->open(port_).failed()) return true;
    const bool answered = units->waitFor(stop, Clock::now() + answerWait,
                                         [&] { return units->found_ || units->notFound_.has_value(); });
    if (stop.stop_requested()) return false;
    if (!answered) return true;
    units.reset();
    sleepFor(stop, settings_.retryInterval);
  }
  return false;
}
