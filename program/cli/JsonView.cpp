// JSON Lines: one object per event, each written (and so flushed) as it happens.

#include <mutex>

#include <nlohmann/json.hpp>

#include "EventViews.h"

namespace {

// Gives the word each event kind is named by in the "event" field. The return after the switch is
// reached only for a value outside the enum.
std::string_view kindName(DeviceEvent::Kind kind) {
  switch (kind) {
    case DeviceEvent::Kind::Waiting: return "waiting";
    case DeviceEvent::Kind::Found: return "found";
    case DeviceEvent::Kind::Progress: return "progress";
    case DeviceEvent::Kind::Starting: return "starting";
    case DeviceEvent::Kind::Done: return "done";
    case DeviceEvent::Kind::Failed: return "failed";
    case DeviceEvent::Kind::Interrupted: return "interrupted";
  }
  return "unknown";
}

// Converts a steady-clock duration to fractional seconds, so 1500 ms becomes 1.5.
double secondsOf(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

// Writes each event as one compact JSON object on its own line. The object is built without the
// lock, and only the write to the output is serialised between the devices' threads.
class JsonView final : public EventView {
 public:
  explicit JsonView(Output& output) : output_(output) {}

  void deliver(const DeviceEvent& event) override {
    nlohmann::json line = {{"event", kindName(event.kind)}, {"port", event.port}};
    // A cycle field appears only from a port's second cycle on, so a run without repetition never
    // carries it.
    if (event.cycle > 1) line["cycle"] = event.cycle;
    switch (event.kind) {
      case DeviceEvent::Kind::Found:
        line["device"] = event.designation;
        line["version"] = event.version;
        break;
      case DeviceEvent::Kind::Progress:
        line["pages_done"] = event.page;
        line["pages"] = kImagePages;
        line["bytes_per_second"] = event.bytesPerSecond;
        // The time left is the line-rate estimate from the pages acknowledged, not a projection of
        // the measured bytes_per_second.
        line["seconds_left"] = secondsLeftOnLine(event.page);
        break;
      case DeviceEvent::Kind::Done:
        line["device"] = event.designation;
        line["version"] = event.version;
        line["seconds"] = secondsOf(event.elapsed);
        break;
      case DeviceEvent::Kind::Failed:
      // An interruption carries the same fields as a failure, and its class and numeric code both
      // come from event.failure.
      case DeviceEvent::Kind::Interrupted:
        line["result"] = exitCodeName(event.failure);
        line["exit_code"] = static_cast<int>(event.failure);
        line["reason"] = event.reason;
        line["pages_done"] = event.page;
        line["seconds"] = secondsOf(event.elapsed);
        break;
      // Waiting and Starting carry only the event word and the port.
      default: break;
    }
    write(line);
  }

  void summary(const std::vector<PortSummary>& ports, ExitCode code) override {
    nlohmann::json devices = nlohmann::json::array();
    for (const PortSummary& port : ports) {
      const DeviceResult& result = port.result;
      devices.push_back({{"port", port.port},
                         {"device", result.designation},
                         {"version", result.version},
                         {"result", exitCodeName(result.code)},
                         {"exit_code", static_cast<int>(result.code)},
                         {"reason", result.reason},
                         {"pages_done", result.page},
                         {"devices_done", result.devicesDone},
                         {"seconds", secondsOf(result.elapsed)}});
    }
    // One final object holds the overall code and every port's result, in the order the caller
    // passed them.
    write({{"event", "summary"}, {"exit_code", static_cast<int>(code)}, {"result", exitCodeName(code)},
           {"devices", devices}});
  }

 private:
  void write(const nlohmann::json& line) {
    // Device words are passed on byte for byte; bytes that are not UTF-8 become U+FFFD rather
    // than ending the output.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // The lock is taken only after the text is complete, so one device's serialisation never holds
    // up another's.
    std::lock_guard lock(mutex_);
    output_.write(std::move(text));
  }

  Output& output_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<EventView> makeJsonView(Output& output) { return std::make_unique<JsonView>(output); }
