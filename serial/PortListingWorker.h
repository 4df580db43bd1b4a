#pragma once
// Does every listing of the machine's ports, first and later, on a thread of its own, so that no
// trial open (a paired Bluetooth port's takes seconds) ever holds the thread that asks. A listing
// asked for while one is under way is done once that one ends; a port that has just appeared and
// does not open yet is listed again shortly without being asked. What a listing changed is kept
// until taken, and `posted` tells that there is something to take.
//
// Threads: made, asked and destroyed on any one thread (the user-interface thread); `posted` runs
// on the worker's thread and must not block; take() and the queries on any thread. Destruction
// does not wait for a trial under way: the worker's thread ends by itself after it, and `posted`
// is not called once destruction has begun.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serial/PortCatalog.h"

// What the listings changed since the last take.
struct PostedListing {
  std::vector<std::string> names;    // the whole table, in its order
  std::vector<std::string> removed;  // the names that left, in the order they left
  std::vector<std::string> notes;    // lines for standard error (PortCatalog::takeNotes)
};

class PortListingWorker {
 public:
  // How soon a port that has just appeared and does not open yet is tried again.
  static constexpr std::chrono::milliseconds kSettlingRetry{500};
  // How long a port tried in vain is left untried by listings that no device event asked for.
  static constexpr std::chrono::seconds kVainRetryAfter{3};

  enum class Reason {
    Asked,        // the user opened the list (on Windows also the system's device notice)
    DeviceEvent,  // the system told that a port came or went: every port present is tried again
  };

  // Starts the first listing at once.
  PortListingWorker(std::shared_ptr<PortCatalog> catalog, std::function<void()> posted);
  ~PortListingWorker() noexcept;
  PortListingWorker(const PortListingWorker&) = delete;
  PortListingWorker& operator=(const PortListingWorker&) = delete;

  void ask(Reason reason);
  // What the listings changed since the last take; nothing when they changed nothing.
  std::optional<PostedListing> take();
  // Every listing asked for so far has ended (tests wait for it).
  bool idle() const;
  // A listing left something to take.
  bool holdsPosted() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};
