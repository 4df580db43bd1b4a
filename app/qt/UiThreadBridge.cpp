#include "app/UiThreadBridge.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace {

constexpr auto kDrainInterval = UiThreadBridge::kDrainInterval;

QEvent::Type wakeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Lives on the UI thread; a wake event drains the queue at once, or, when the last drain it
// started was less than kDrainInterval ago, at the end of that interval. While a drain is due the
// queue is not empty, so no further wake is posted meanwhile.
class WakeReceiver : public QObject {
 public:
  using Clock = std::chrono::steady_clock;

  WakeReceiver() {
    pacer_.setSingleShot(true);
    pacer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pacer_, &QTimer::timeout, this, [this] { drainNow(); });
  }

  void setQueue(UiUpdateQueue* queue) { queue_ = queue; }

  bool event(QEvent* event) override {
    // A wake event is made on the posting thread and handed over by Qt's own locks, which TSan
    // cannot see (Debian's Qt is not built for it). It is posted under the queue's lock, so taking
    // that lock first orders the reading of the event after its making.
    const bool pending = queue_ && queue_->hasPending();
    if (event->type() != wakeEventType()) return QObject::event(event);
    if (!pending || pacer_.isActive()) return true;  // drained meanwhile, or a drain is due already
    const Clock::duration sinceLast = Clock::now() - lastDrain_;
    if (sinceLast >= kDrainInterval)
      drainNow();
    else
      pacer_.start(std::chrono::ceil<std::chrono::milliseconds>(kDrainInterval - sinceLast));
    return true;
  }

 private:
  void drainNow() {
    lastDrain_ = Clock::now();
    if (queue_) queue_->drain();
  }

  UiUpdateQueue* queue_ = nullptr;
  QTimer pacer_;
  Clock::time_point lastDrain_{};
};

}  // namespace

struct UiThreadBridge::Waker : WakeReceiver {};

UiThreadBridge::UiThreadBridge() {
  auto receiver = std::make_unique<Waker>();
  QObject* target = receiver.get();
  queue_ = std::make_unique<UiUpdateQueue>(std::this_thread::get_id(), [target] {
    // A plain QEvent: nothing of ours is written into it on the posting thread.
    QCoreApplication::postEvent(target, new QEvent(wakeEventType()));
  });
  receiver->setQueue(queue_.get());
  waker_ = std::move(receiver);
}

UiThreadBridge::~UiThreadBridge() noexcept {
  queue_->shutDown();
  waker_.reset();  // drops a wake event that may still be posted to it
}
