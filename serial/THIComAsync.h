#pragma once
// The serial port element: lists the ports, opens the picked one with LineSettings, writes what it
// is handed and delivers what arrives, as chunks raised on a receive thread of its own.
// A re-list adds the ports that appeared and removes those that went away; when the port picked
// last goes away, it is closed and the sentence that says so is raised. From the first listing on,
// onPortsChanged tells (on a watcher thread of its own) that ports came or went.
// Threads: doListPorts, doRelistPorts, doOpenPort, doClosePort and destruction on the
// user-interface thread;
// doSend on any thread (the UI thread and the receive thread); the receive thread raises onQueued,
// runs doReadQueued and raises onReceived with everything behind it.
// A failed open writes one line to standard error with the device and the system's reason; a port
// the user may not open reports 0 with the sentence that says why chained behind it.

#include <atomic>
#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "elements/Points.h"
#include "serial/IncomingChunks.h"
#include "serial/PortCatalog.h"
#include "serial/PortWatcher.h"
#include "serial/ReplyCompleteness.h"
#include "serial/SerialBackend.h"

class THIComAsync {
 public:
  // onQueued comes linked to doReadQueued (the main window links them again, to the same point).
  explicit THIComAsync(std::shared_ptr<PortCatalog> catalog = std::make_shared<PortCatalog>());
  ~THIComAsync() noexcept;
  THIComAsync(const THIComAsync&) = delete;
  THIComAsync& operator=(const THIComAsync&) = delete;

  void doListPorts(const TData& value);
  void doRelistPorts(const TData& value);
  void doOpenPort(const TData& value);
  void doClosePort(const TData& value);
  void doSend(const TData& value);
  void doReadQueued(const TData& value);

  Event onPortListed;  // text: one port name
  Event onPortRemoved;  // text: the name of a listed port that went away
  // text: the sentence that the port picked last went away (Windows-1251), after it was closed
  Event onPickedPortRemoved;
  Event onPortsChanged;  // empty: ports came or went since the last listing (the watcher's thread)
  // integer: the port number, or 0 after any failure; a 0 for lack of permission carries the text
  // that tells the user so as its chained second value
  Event onOpenResult;
  Event onQueued;      // integer: bytes waiting in the input queue (receive thread)
  Event onReceived;    // text: one chunk (receive thread)
  Event onSent;        // integer: bytes written (the caller's thread)

  DataLink PortName;

  bool isOpen() const { return open_.load(); }
  // True while the receive thread waits or delivers; false once it has ended, also when the line
  // went away while the port stays logically open.
  bool receiving() const { return receiving_.load(); }
  // The name taken at the last open (UI thread).
  const std::string& currentPortName() const { return portName_; }
  // How long the receive thread of the open port gathers pieces into one chunk (UI thread).
  std::chrono::microseconds gatherGap() const { return gatherGap_; }
  // Which gathered bytes go on at once, without waiting out the gap (set while wiring, before any
  // port is open; the receive thread asks it).
  void setReplyCompleteness(ReplyCompleteness rule) { replyComplete_ = std::move(rule); }

 private:
  // The status-line sentence for a picked port that went away (Windows-1251 text).
  static std::string portRemovedText(const std::string& portName);

  void tellListingNotes();
  void failOpen(const std::string& devicePath, const PortOutcome& outcome);
  void closePort() noexcept;
  void receiveLoop(const std::stop_token& stop);

  std::shared_ptr<PortCatalog> catalog_;
  std::string portName_;
  std::atomic<bool> open_{false};
  std::atomic<bool> receiving_{false};
  std::atomic<bool> readInDelivery_{false};
  std::atomic<bool> endAfterDelivery_{false};
  // Set and reset on the UI thread only while no receive thread runs; read by both.
  std::unique_ptr<SerialBackend> port_;
  std::chrono::microseconds gatherGap_{0};
  ReplyCompleteness replyComplete_;
  // The receive thread's own, while it runs; doReadQueued takes the chunk's bytes from it.
  IncomingChunks* incoming_ = nullptr;
  std::jthread receiveThread_;
  // Last, so that it is stopped first.
  std::unique_ptr<PortWatcher> watcher_;
};
