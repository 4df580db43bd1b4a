// The views for people: redrawn lines on a terminal, plain lines elsewhere, and the summary table.

#include <cstdio>
#include <map>
#include <mutex>

#include "EventViews.h"

namespace {

constexpr double kLineBitsPerSecond = 38462;
constexpr double kBitsPerByte = 10;
// One page costs 258 bytes × 10 bits = 2580 bits on the line, about 0.067 s at 38462 bit/s.
constexpr double kPageLineBytes = 256 + 2;  // a page and its acknowledgement
constexpr std::size_t kBarWidth = 24;

// Formats into a fixed 512-byte buffer, and snprintf cuts off any longer text rather than writing
// past it.
std::string format(const char* pattern, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

double secondsOf(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

std::string minutesAndSeconds(double seconds) {
  // Rounds to the nearest whole second before splitting: 89.6 s becomes 90, shown as "1:30".
  const long whole = static_cast<long>(seconds + 0.5);
  return format("%ld:%02ld", whole / 60, whole % 60);
}

std::string deviceName(const std::string& designation, const std::string& version) {
  // A port whose device never gave a designation shows "-".
  return designation.empty() ? std::string("-") : designation + " " + version;
}

// What a finished port's line and summary say.
std::string resultText(const DeviceResult& result) {
  // A success shows its reason alone, while a failure is prefixed with its class word, as in
  // "page-refused: …".
  if (result.code == ExitCode::Success) return result.reason;
  return std::string(exitCodeName(result.code)) + ": " + result.reason;
}

std::string progressText(const DeviceEvent& event) {
  return format("page %4zu of %zu, %.1f kB/s, %s left", event.page, kImagePages, event.bytesPerSecond / 1000,
                minutesAndSeconds(secondsLeftOnLine(event.page)).c_str());
}

std::string summaryTable(const std::vector<PortSummary>& ports, ExitCode code) {
  // The port column is as wide as the longest port name, and never narrower than the four letters
  // of "PORT".
  std::size_t portWidth = 4;
  for (const PortSummary& port : ports) portWidth = std::max(portWidth, port.port.size());
  const int width = static_cast<int>(portWidth);
  std::string table = format("\n%-*s  %-12s  %-8s  %s\n", width, "PORT", "DEVICE", "TIME", "RESULT");
  for (const PortSummary& port : ports) {
    const DeviceResult& result = port.result;
    table += format("%-*s  %-12s  %-8s  %s\n", width, port.port.c_str(),
                    deviceName(result.designation, result.version).c_str(),
                    minutesAndSeconds(secondsOf(result.elapsed)).c_str(), resultText(result).c_str());
  }
  std::size_t failed = 0;
  // Any code other than Success counts as a failed port in the closing line.
  for (const PortSummary& port : ports) failed += port.result.code == ExitCode::Success ? 0 : 1;
  table += format("%zu of %zu ports succeeded; exit code %d (%s)\n", ports.size() - failed, ports.size(),
                  static_cast<int>(code), std::string(exitCodeName(code)).c_str());
  return table;
}

// One line per port, redrawn in place with the cursor moved back up over all of them.
class TerminalView final : public EventView {
 public:
  TerminalView(Output& output, const std::vector<std::string>& ports) : output_(output) {
    // Each named port gets a line, indexed by event.device in the order given, and reads "-" and
    // "starting" until its first event.
    for (const std::string& port : ports) lines_.push_back({port, "-", "starting"});
  }

  void deliver(const DeviceEvent& event) override {
    std::lock_guard lock(mutex_);
    // An event whose device index has no line of its own is dropped without redrawing.
    if (event.device >= lines_.size()) return;
    Line& line = lines_[event.device];
    switch (event.kind) {
      case DeviceEvent::Kind::Waiting: line.state = "waiting for a device to answer"; break;
      case DeviceEvent::Kind::Found:
        line.device = deviceName(event.designation, event.version);
        line.state = "found";
        break;
      case DeviceEvent::Kind::Progress: line.state = bar(event.page) + " " + progressText(event); break;
      case DeviceEvent::Kind::Starting: line.state = "all pages taken; the device is starting, do not unplug it"; break;
      case DeviceEvent::Kind::Done: line.state = event.reason + " in " + minutesAndSeconds(secondsOf(event.elapsed)); break;
      case DeviceEvent::Kind::Failed:
      case DeviceEvent::Kind::Interrupted:
        line.state = format("%s at page %zu: %s", std::string(exitCodeName(event.failure)).c_str(), event.page,
                            event.reason.c_str());
        break;
    }
    redraw();
  }

  void summary(const std::vector<PortSummary>& ports, ExitCode code) override {
    std::lock_guard lock(mutex_);
    // The table is written after the last frame, so it lands below the port lines and leaves them
    // as they were.
    output_.write(summaryTable(ports, code));
  }

 private:
  struct Line {
    std::string port;
    std::string device;
    std::string state;
  };

  static std::string bar(std::size_t pages) {
    // Integer division means the bar is full only once every page is acknowledged; half the image
    // fills about 12 of the 24 cells.
    const std::size_t filled = pages * kBarWidth / kImagePages;
    return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
  }

  void redraw() {
    // ESC [ n A moves the cursor up over the n lines drawn last time, and the first frame has
    // nothing to move over.
    std::string frame = drawn_ > 0 ? format("\x1b[%zuA", drawn_) : std::string();
    for (const Line& line : lines_)
      frame += "\r\x1b[2K" + line.port + "  " + line.device + "  " + line.state + "\n";
    // Remembering the count lets the next frame go back up over exactly these lines.
    drawn_ = lines_.size();
    output_.write(std::move(frame));
  }

  Output& output_;
  std::mutex mutex_;
  std::vector<Line> lines_;
  std::size_t drawn_ = 0;
};

// One plain line per event (progress at every tenth of the image), for logs and pipes.
class PlainView final : public EventView {
 public:
  explicit PlainView(Output& output) : output_(output) {}

  void deliver(const DeviceEvent& event) override {
    std::lock_guard lock(mutex_);
    std::string text;
    switch (event.kind) {
      case DeviceEvent::Kind::Waiting: text = "waiting for a device to answer"; break;
      case DeviceEvent::Kind::Found: text = "found " + deviceName(event.designation, event.version); break;
      case DeviceEvent::Kind::Progress: {
        // The tenth runs from 0 to 10, and a progress line is written only when a device's tenth
        // changes. Because a device's entry starts at 0 when first looked up, progress within the
        // first tenth is never printed.
        const std::size_t tenth = event.page * 10 / kImagePages;
        if (tenth == lastTenth_[event.device]) return;
        lastTenth_[event.device] = tenth;
        text = progressText(event);
        break;
      }
      case DeviceEvent::Kind::Starting: text = "all pages taken; the device is starting, do not unplug it"; break;
      case DeviceEvent::Kind::Done: text = event.reason + " in " + minutesAndSeconds(secondsOf(event.elapsed)); break;
      case DeviceEvent::Kind::Failed:
      case DeviceEvent::Kind::Interrupted:
        text = format("%s after %zu pages: %s", std::string(exitCodeName(event.failure)).c_str(), event.page,
                      event.reason.c_str());
        break;
    }
    // The port prefix keeps lines from several devices apart when they interleave.
    output_.write(event.port + ": " + text + "\n");
  }

  void summary(const std::vector<PortSummary>& ports, ExitCode code) override {
    std::lock_guard lock(mutex_);
    output_.write(summaryTable(ports, code));
  }

 private:
  Output& output_;
  std::mutex mutex_;
  std::map<std::size_t, std::size_t> lastTenth_;
};

}  // namespace

double secondsLeftOnLine(std::size_t pagesDone) {
  // Clamps at zero so a count beyond the image never goes negative. For example, 100 pages left is
  // 25800 bytes, or 258000 bits, about 6.7 s.
  const std::size_t left = pagesDone < kImagePages ? kImagePages - pagesDone : 0;
  return static_cast<double>(left) * kPageLineBytes * kBitsPerByte / kLineBitsPerSecond;
}

// The view keeps its own copy of the port names, so the vector passed in need not outlive the
// call.
std::unique_ptr<EventView> makeTerminalView(Output& output, const std::vector<std::string>& ports) {
  return std::make_unique<TerminalView>(output, ports);
}

std::unique_ptr<EventView> makePlainView(Output& output) { return std::make_unique<PlainView>(output); }
