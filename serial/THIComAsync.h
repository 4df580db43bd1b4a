#pragma once
// The serial port element: lists the ports, opens the picked one with LineSettings, writes what it
// is handed and delivers what arrives, as chunks raised on a receive thread of its own.
// Every listing, the first and each later one, runs on a listing worker (PortListingWorker.h), so
// that no trial open holds the thread that asks; onPortsChanged tells that a listing changed
// something, and the next re-list raises it: every listed port not raised yet, in the table's
// order, and the removal of those raised that went away; when the port picked last went away, it
// is closed and the sentence that says so is raised. A re-list with nothing to raise asks the
// worker for a listing. The system's notices of ports that came or went (a watcher thread) ask
// the worker directly.
// Each open is a session with its own number, above every earlier one: onOpenResult and every
// onReceived carry it chained behind their value, so that a unit can tell a late answer from an
// earlier open.
// Threads: doListPorts, doRelistPorts, doOpenPort, doClosePort and destruction (which waits for
// no listing) on the user-interface thread; the listing worker raises onPortsChanged;
// doSend on any thread (the UI thread and the receive thread); the receive thread raises onQueued,
// runs doReadQueued and raises onReceived with everything behind it.
// A failed open writes one line to standard error with the device and the system's reason; a port
// the user may not open reports 0 with the sentence that says why chained behind it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "elements/Points.h"
#include "serial/IncomingChunks.h"
#include "serial/PortCatalog.h"
#include "serial/PortListingWorker.h"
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
  // Opens a port known by its device rather than by a listed name (the command line names ports
  // by path): the same open, line settings and receive thread as doOpenPort, onOpenResult raised
  // with 1 on success. Returns the outcome, so that the caller can tell why an open failed.
  PortOutcome openDevice(const CatalogPort& port);

  Event onPortListed;  // text: one port name
  Event onPortRemoved;  // text: the name of a listed port that went away
  // text: the sentence that the port picked last went away (Windows-1251), after it was closed
  Event onPickedPortRemoved;
  // empty: a listing changed the table, or has something to tell (the listing worker's thread)
  Event onPortsChanged;
  // integer: the port number, with the session number chained behind it; or 0 after any failure,
  // where a 0 for lack of permission carries the text that tells the user so as its chained value
  Event onOpenResult;
  Event onQueued;      // integer: bytes waiting in the input queue (receive thread)
  Event onReceived;    // text: one chunk, with its open's session number chained (receive thread)
  Event onSent;        // integer: bytes written (the caller's thread)

  DataLink PortName;

  bool isOpen() const { return open_.load(); }
  // True once a re-list after the first listing's end has raised its ports (UI thread).
  bool portsListed() const { return firstTableRaised_; }
  // Tests: every listing asked for so far has ended (any thread); one left something to raise.
  bool listingIdle() const { return !listing_ || listing_->idle(); }
  bool listingPosted() const { return listing_ && listing_->holdsPosted(); }
  // The number of the open session, 0 while none was opened (UI thread).
  std::uint32_t session() const { return session_; }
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
  // A failed open is told on standard error unless its caller tells it itself: a caller that
  // tries a port again and again until a device comes reports only the final failure (set before
  // any open).
  void setOpenFailuresQuiet(bool quiet) { openFailuresQuiet_ = quiet; }

 private:
  // The status-line sentence for a picked port that went away (Windows-1251 text).
  static std::string portRemovedText(const std::string& portName);

  // Raises what a listing changed: removals first, then the listed ports not raised yet.
  void takeIn(PostedListing posted);
  // Raises the listed ports not raised yet, in the table's order.
  void raiseUnlistedPorts();
  PortOutcome openListed(const CatalogPort& listed, std::int32_t number);
  void failOpen(const std::string& devicePath, const PortOutcome& outcome);
  void closePort() noexcept;
  void receiveLoop(const std::stop_token& stop);

  std::shared_ptr<PortCatalog> catalog_;
  bool openFailuresQuiet_ = false;
  // The names raised by onPortListed and not removed since (UI thread).
  std::set<std::string> raised_;
  // The table's names as the last listing taken in left them (UI thread).
  std::vector<std::string> tableNames_;
  bool firstTableRaised_ = false;  // UI thread
  std::unique_ptr<PortListingWorker> listing_;
  std::string portName_;
  std::uint32_t session_ = 0;  // set on the UI thread before the receive thread starts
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
  // Last, so that it is stopped first: it asks the listing worker.
  std::unique_ptr<PortWatcher> watcher_;
};
