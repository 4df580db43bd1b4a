// What the catalog does alike on every system: the table, its numbering and its re-listing;
// listing, opening and judging ports are in the per-system files.
#include "PortCatalog.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <utility>

#include "PortName.h"

// Only stores where to look; nothing is listed until ports(), relist or a lookup asks.
PortCatalog::PortCatalog(std::string listingRoot, std::string devRoot, std::vector<std::string> lockDirectories)
    : listingRoot_(std::move(listingRoot)), devRoot_(std::move(devRoot)), lockDirectories_(std::move(lockDirectories)) {}

const std::vector<CatalogPort>& PortCatalog::ports() {
  // call_once runs the first build once; a second thread asking meanwhile blocks until it is done.
  std::call_once(builtOnce_, [this] { build(); });
  return ports_;
}

ListingChange PortCatalog::relist(std::chrono::steady_clock::duration vainRetryAfter) {
  // Before the first build, this runs the build's update and then a second update straight after.
  ports();
  return update(vainRetryAfter);
}

std::vector<CatalogPort> PortCatalog::tableCopy() {
  ports();
  // The copy is taken under tableMutex_, so other threads see the table whole while the listing
  // thread changes it.
  std::lock_guard lock(tableMutex_);
  return ports_;
}

// Hands the notes out and leaves the list empty, so each note is given once.
std::vector<std::string> PortCatalog::takeNotes() { return std::exchange(notes_, {}); }

std::optional<std::string> PortCatalog::devicePathFor(std::string_view portName) {
  if (auto port = portFor(portName)) return port->devicePath;
  return std::nullopt;
}

void PortCatalog::denyAccessTo(const std::string& devicePath) {
  std::lock_guard lock(accessMutex_);
  accessDenied_.insert(devicePath);
}

void PortCatalog::allowAccessTo(const std::string& devicePath) {
  std::lock_guard lock(accessMutex_);
  accessDenied_.erase(devicePath);
}

bool PortCatalog::accessDeniedTo(const std::string& devicePath) const {
  std::lock_guard lock(accessMutex_);
  return accessDenied_.count(devicePath) > 0;
}

void PortCatalog::holdTrialOf(const std::string& devicePath, std::function<void()> whileTrying) {
  // The map is unguarded: the trial threads in trialsOf read it without a lock, so holds must be
  // set before the listing.
  trialHolds_[devicePath] = std::move(whileTrying);
}

bool PortCatalog::built() const {
  std::lock_guard lock(builtMutex_);
  return built_;
}

void PortCatalog::build() {
  // The build's update passes a zero retry interval, so every present port is tried.
  update({});
  std::lock_guard lock(builtMutex_);
  // built_ has its own mutex, so built() answers without waiting on call_once.
  built_ = true;
}

// Prefers the name the key had earlier in the run, if no listed port uses it. Otherwise it picks
// the lowest free COMn, first skipping numbers given to other keys. Example: with COM1 listed and
// COM2 remembered for an unplugged port, a new port gets COM3; COM2 is reused only once COM3
// through COM255 are taken.
std::string PortCatalog::nextFreeName(const std::string& key) const {
  const auto inUse = [this](const std::string& name) {
    return std::any_of(ports_.begin(), ports_.end(),
                       [&](const CatalogPort& port) { return sameNameIgnoringCase(port.name, name); });
  };
  if (const auto given = namesGiven_.find(key); given != namesGiven_.end() && !inUse(given->second))
    return given->second;
  const auto givenToAnother = [this](const std::string& name) {
    return std::any_of(namesGiven_.begin(), namesGiven_.end(), [&](const auto& given) { return given.second == name; });
  };
  // A number that no other port had in this run first, so that a port that comes back finds its own.
  for (const bool avoidGiven : {true, false})
    for (std::size_t number = 1; number <= kMostPorts; ++number) {
      const std::string name = "COM" + std::to_string(number);
      if (!inUse(name) && !(avoidGiven && givenToAnother(name))) return name;
    }
  // Every number is in use; the caller then leaves the port out.
  return {};
}

// Drops ports that went away, trial-opens the present ports not yet listed (all at once), and
// lists those that pass or are denied access. It then remembers which keys were present, so the
// next call can tell newcomers apart.
ListingChange PortCatalog::update(std::chrono::steady_clock::duration vainRetryAfter) {
  ListingChange change;
  const std::vector<PresentPort> present = presentPorts();
  const std::vector<PortlessAdapter> portless = portlessAdapters();
  const auto isPresent = [&](const CatalogPort& port) {
    return std::any_of(present.begin(), present.end(), [&](const PresentPort& p) { return p.key == port.listingKey; });
  };
  // Removed names are collected before the erase, in table order.
  for (const CatalogPort& port : ports_)
    if (!isPresent(port)) change.removed.push_back(port.name);
  {
    std::lock_guard lock(tableMutex_);
    // The erase happens under tableMutex_ because other threads copy the table under it.
    std::erase_if(ports_, [&](const CatalogPort& port) { return !isPresent(port); });
  }
  // A key's last note is forgotten only when it is neither a present port nor a portless adapter,
  // so a device that comes back is told of again.
  std::erase_if(lastNoteOf_, [&](const auto& noted) {
    return std::none_of(present.begin(), present.end(), [&](const PresentPort& p) { return p.key == noted.first; }) &&
           std::none_of(portless.begin(), portless.end(),
                        [&](const PortlessAdapter& adapter) { return adapter.key == noted.first; });
  });

  const auto now = std::chrono::steady_clock::now();
  const auto isListed = [this](const PresentPort& candidate) {
    return std::any_of(ports_.begin(), ports_.end(), [&](const CatalogPort& port) { return port.listingKey == candidate.key; });
  };
  std::vector<const PresentPort*> candidates;
  for (const PresentPort& candidate : present) {
    if (isListed(candidate)) continue;  // listed already: not touched again
    // With a zero interval this never skips. With 30 s, a port that failed 10 s ago stays untried.
    if (const auto tried = triedInVainAt_.find(candidate.key);
        tried != triedInVainAt_.end() && now - tried->second < vainRetryAfter)
      continue;  // tried a moment ago, and nothing tells that it changed since
    // The old failure time is cleared; it is stamped again only if this trial fails too.
    triedInVainAt_.erase(candidate.key);
    // A settling window opens only for keys that were absent at the previous listing, and never at
    // the first listing, so ports present at startup are judged at once.
    if (listedOnce_ && !presentAtLastListing_.count(candidate.key)) settlingUntil_[candidate.key] = now + kSettlingTime;
    candidates.push_back(&candidate);
  }
  // All trials finish before any result is used; outcomes match candidates index for index.
  const std::vector<PortOutcome> outcomes = trialsOf(candidates);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // At 255 entries the rest of the candidates get neither an entry nor a note.
    if (ports_.size() == kMostPorts) break;
    const PresentPort& candidate = *candidates[i];
    // When the system shows one key twice, the second copy is skipped once the first has been
    // added.
    if (isListed(candidate)) continue;  // the system shows its key twice
    const PortOutcome& outcome = outcomes[i];
    // A failure with a reason, inside the settling window, is passed over without a time stamp, so
    // the next re-list tries it again whatever vainRetryAfter says. A failure without a reason is
    // judged at once.
    if (outcome.failed() && !outcome.detail.empty()) {
      const auto settling = settlingUntil_.find(candidate.key);
      if (settling != settlingUntil_.end() && now < settling->second) {
        change.settling = true;  // not judged yet
        continue;
      }
    }
    settlingUntil_.erase(candidate.key);
    // A port the user may not open is listed all the same: picking it says why it does not open.
    if (outcome.failed() && outcome.error != PortError::AccessDenied) {
      // The stamp makes later re-lists skip this port until vainRetryAfter has passed.
      triedInVainAt_[candidate.key] = now;
      if (outcome.detail.empty()) continue;  // not a port at all
      std::string note = candidate.devicePath + " is not listed: " + outcome.detail;
      if (outcome.error == PortError::Busy)
        if (const std::string holder = holderOf(candidate.devicePath); !holder.empty()) note += ", held by " + holder;
      // The same reason for a key gives one note in all. A port that stays busy with the same
      // holder is told of once, not at every re-list.
      if (lastNoteOf_[candidate.key] != note) notes_.push_back(note);
      lastNoteOf_[candidate.key] = note;
      continue;
    }
    // A success clears the remembered note, so a later failure for the same reason is told again.
    lastNoteOf_.erase(candidate.key);
    // A name the system gives is kept as it is; an empty one gets a catalog number.
    const std::string name = candidate.name.empty() ? nextFreeName(candidate.key) : candidate.name;
    if (name.empty()) continue;
    // The name is remembered for the run, so a port that is unplugged and plugged in again gets
    // its number back.
    namesGiven_[candidate.key] = name;
    // The lock covers only the push; readers on other threads go through tableCopy.
    std::lock_guard lock(tableMutex_);
    ports_.push_back({name, candidate.devicePath, candidate.entry, candidate.usbBridge, candidate.key});
    change.added.push_back(name);
  }
  // This must run before presentAtLastListing_ is refreshed, since it uses the previous listing to
  // spot new adapters.
  notePortlessAdapters(portless, now, change);
  // Holds the keys of both ports and portless adapters; the next update compares against it to
  // find newcomers.
  presentAtLastListing_.clear();
  for (const PresentPort& p : present) presentAtLastListing_.insert(p.key);
  for (const PortlessAdapter& adapter : portless) presentAtLastListing_.insert(adapter.key);
  // Entries of keys that have gone are dropped, so a key that returns settles afresh and is tried
  // at once.
  std::erase_if(settlingUntil_, [&](const auto& settling) { return !presentAtLastListing_.count(settling.first); });
  std::erase_if(triedInVainAt_, [&](const auto& tried) { return !presentAtLastListing_.count(tried.first); });
  // Set only at the end of the first update, which is why that first listing opens no settling
  // windows.
  listedOnce_ = true;
  return change;
}

std::vector<PortOutcome> PortCatalog::trialsOf(const std::vector<const PresentPort*>& candidates) const {
  const auto trialOf = [this](const PresentPort& port) {
    // A test's hold runs on the trial's own thread, before the trial open.
    if (const auto hold = trialHolds_.find(port.devicePath); hold != trialHolds_.end()) hold->second();
    return trial(port);
  };
  // One task per port: a port whose trial open takes long (a Bluetooth link on Windows takes
  // seconds) holds none of the others back.
  std::vector<std::future<PortOutcome>> tasks;
  for (const PresentPort* port : candidates) {
    try {
      // The task holds a reference into the caller's present-port vector, which outlives the get()
      // calls below.
      tasks.push_back(std::async(std::launch::async, trialOf, std::cref(*port)));
    } catch (const std::system_error&) {
      // An empty future keeps the tasks aligned with the candidates; its trial runs on this thread
      // in the loop below.
      tasks.emplace_back();  // no thread to be had: tried below, on this one
    }
  }
  std::vector<PortOutcome> outcomes;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    outcomes.push_back(tasks[i].valid() ? tasks[i].get() : trialOf(*candidates[i]));
  return outcomes;
}

void PortCatalog::notePortlessAdapters(const std::vector<PortlessAdapter>& adapters,
                                       std::chrono::steady_clock::time_point now, ListingChange& change) {
  for (const PortlessAdapter& adapter : adapters) {
    // Plugged in a moment ago, its driver may not have made its port yet.
    if (listedOnce_ && !presentAtLastListing_.count(adapter.key)) settlingUntil_[adapter.key] = now + kSettlingTime;
    if (const auto settling = settlingUntil_.find(adapter.key); settling != settlingUntil_.end()) {
      // While the adapter is still settling, it gets no note and the change is marked as settling.
      if (now < settling->second) {
        change.settling = true;  // not judged yet
        continue;
      }
      // Once the window has passed, the entry is dropped so later listings note the adapter at
      // once.
      settlingUntil_.erase(settling);
    }
    // As with ports, an unchanged note for the same key is handed out once.
    if (lastNoteOf_[adapter.key] != adapter.note) notes_.push_back(adapter.note);
    lastNoteOf_[adapter.key] = adapter.note;
  }
}
