/*
 * Runs port listings from a shared catalog on a detached thread, or on the asking thread when no
 * thread can be started. ask() raises a request flag and a counter under one mutex. listOnce waits
 * for a request, for stopping or for a settling retry time, lists with the lock released, then
 * merges the result into `pending`, which take() hands over and clears. Shared is held by
 * shared_ptr so the thread may finish after the worker is gone, and postedMutex keeps the
 * destructor from clearing `posted` mid-call.
 */
#include "PortListingWorker.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

struct PortListingWorker::Shared {
  std::shared_ptr<PortCatalog> catalog;

  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool asked = true;  // the first listing
  // Starts true so the first relist tries every port, with no vain-retry pause.
  bool deviceEvent = true;
  // Starts at 1 with doneCount 0, so idle() is false until the first listing ends.
  std::uint64_t askedCount = 1;
  std::uint64_t doneCount = 0;
  std::optional<std::chrono::steady_clock::time_point> settlingRetryAt;
  std::optional<PostedListing> pending;
  bool listedOnce = false;
  bool ownThread = true;

  // Held while `posted` runs, so that destruction, which clears it, waits for that call's end.
  std::mutex postedMutex;
  std::function<void()> posted;

  // Lists once if something asks for it; false once stopping. Called with `lock` held.
  bool listOnce(std::unique_lock<std::mutex>& lock);
  void run();
};

bool PortListingWorker::Shared::listOnce(std::unique_lock<std::mutex>& lock) {
  const auto due = [&] {
    return stopping || asked || (settlingRetryAt && std::chrono::steady_clock::now() >= *settlingRetryAt);
  };
  if (settlingRetryAt)
    wake.wait_until(lock, *settlingRetryAt, due);
  else
    wake.wait(lock, due);
  if (stopping) return false;
  // Asks arriving during the listing raise askedCount past this snapshot, for example 3 becoming 4
  // while doneCount is set to 3, so idle() stays false and the next pass lists again.
  const std::uint64_t covers = askedCount;
  const bool first = !listedOnce;
  const bool built = catalog->built();
  // Only a device event tries ports that failed within kVainRetryAfter again.
  const std::chrono::steady_clock::duration vainRetryAfter =
      deviceEvent ? std::chrono::steady_clock::duration::zero() : std::chrono::steady_clock::duration(kVainRetryAfter);
  asked = false;
  deviceEvent = false;
  settlingRetryAt.reset();
  // Released so that ask, take and the queries are not held by trial opens that can take seconds.
  lock.unlock();

  ListingChange change;
  std::vector<std::string> names;
  std::vector<std::string> notes;
  try {
    // The first table is built as it stands; later listings tell what changed.
    if (built) change = catalog->relist(vainRetryAfter);
    for (const CatalogPort& port : catalog->ports()) names.push_back(port.name);
    notes = catalog->takeNotes();
  } catch (const std::exception& failure) {
    // The failure becomes a note, which makes the listing count as changed and be posted.
    notes.push_back(std::string("cannot list the ports: ") + failure.what());
  }

  lock.lock();
  doneCount = covers;
  listedOnce = true;
  if (change.settling) settlingRetryAt = std::chrono::steady_clock::now() + kSettlingRetry;
  // The first listing is posted even when it finds nothing.
  const bool changed = first || !change.added.empty() || !change.removed.empty() || !notes.empty();
  if (!changed) return true;
  // Untaken results accumulate: names are replaced by the latest table, removed ports and notes
  // are appended.
  if (!pending) pending.emplace();
  pending->names = std::move(names);
  pending->removed.insert(pending->removed.end(), change.removed.begin(), change.removed.end());
  pending->notes.insert(pending->notes.end(), notes.begin(), notes.end());
  // Unlocked so that `posted` may call take() or the queries, which lock `mutex`.
  lock.unlock();
  {
    std::lock_guard tell(postedMutex);
    if (posted) posted();
  }
  lock.lock();
  return true;
}

void PortListingWorker::Shared::run() {
  std::unique_lock lock(mutex);
  // Ends only once the destructor sets stopping.
  while (listOnce(lock)) {
  }
}

PortListingWorker::PortListingWorker(std::shared_ptr<PortCatalog> catalog, std::function<void()> posted)
    : shared_(std::make_shared<Shared>()) {
  shared_->catalog = std::move(catalog);
  shared_->posted = std::move(posted);
  try {
    // The thread keeps what it uses alive, so that it may end after this worker is gone.
    std::thread([shared = shared_] { shared->run(); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the listings are done on the asking thread.
    shared_->ownThread = false;
    std::unique_lock lock(shared_->mutex);
    shared_->listOnce(lock);
  }
}

PortListingWorker::~PortListingWorker() noexcept {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->wake.notify_all();
  // Waits for a `posted` call under way to finish before clearing it.
  std::lock_guard tell(shared_->postedMutex);
  shared_->posted = nullptr;
}

void PortListingWorker::ask(Reason reason) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->asked = true;
    shared_->deviceEvent = shared_->deviceEvent || reason == Reason::DeviceEvent;
    ++shared_->askedCount;
  }
  shared_->wake.notify_all();
  // Without a thread, each ask lists at once on the caller; `asked` is set, so the wait returns
  // immediately.
  if (!shared_->ownThread) {
    std::unique_lock lock(shared_->mutex);
    shared_->listOnce(lock);
  }
}

std::optional<PostedListing> PortListingWorker::take() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->pending, std::nullopt);
}

bool PortListingWorker::idle() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->doneCount == shared_->askedCount && !shared_->asked;
}

bool PortListingWorker::holdsPosted() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->pending.has_value();
}
