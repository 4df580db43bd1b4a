#include "app/UiThreadBridge.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include "app/DrainPacer.h"

namespace {

QEvent::Type wakeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Lives on the UI thread: takes the wake events and runs the pacer's one-shot timer.
class WakeReceiver : public QObject {
 public:
  WakeReceiver() : pacer_([this](std::chrono::milliseconds delay) {
    timer_.start(delay);
    return true;
  }) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { pacer_.timerRanOut(); });
  }

  void setQueue(UiUpdateQueue* queue) {
    queue_ = queue;
    pacer_.setQueue(queue);
  }

  bool event(QEvent* event) override {
    // A wake event is made on the posting thread and handed over by Qt's own locks, which TSan
    // cannot see (Debian's Qt is not built for it). It is posted under the queue's lock, so taking
    // that lock first orders the reading of the event after its making.
    if (queue_) queue_->hasPending();
    if (event->type() != wakeEventType()) return QObject::event(event);
    pacer_.woken();
    return true;
  }

 private:
  UiUpdateQueue* queue_ = nullptr;
  QTimer timer_;
  DrainPacer pacer_;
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
