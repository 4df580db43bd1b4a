// The taskbar entry on Linux desktops: the progress goes out as the launcher entry's Update signal
// on the session bus, which KDE's task manager and GNOME's docks show on the entry of the program's
// desktop file; the attention request is the window's urgency hint, and the same entry's "urgent"
// flag for the docks that show that instead, withdrawn when the user comes to the window.
//
// Qt's own D-Bus module sends the signals: it comes with qt6-base-dev, Qt's GUI library already
// depends on it at run time, and a signal is handed to its own thread without waiting for the bus.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include "app/NativeTaskbarEntry.h"
#include "app/qt/QtWindow.h"

namespace {

// The desktop file the launcher entry belongs to (packaging/tarvenmolix-bootloader.desktop).
constexpr const char* kApplication = "application://tarvenmolix-bootloader.desktop";
constexpr const char* kObjectPath = "/com/canonical/unity/launcherentry/tarvenmolix_bootloader";
constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";

// Whether a session bus is there to be reached. Without an address, the bus library would try to
// start a bus of its own for the display; the entry does not want one that badly.
bool sessionBusNamed() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ignored;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

class LauncherEntry {
 public:
  void update(const QVariantMap& properties) {
    if (!reachable()) return;
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kInterface, "Update");
    signal << QString(kApplication) << properties;
    QDBusConnection::sessionBus().send(signal);
  }

 private:
  // Asked once, at the first update: a program that never writes never touches the bus.
  bool reachable() {
    if (!asked_) {
      asked_ = true;
      reachable_ = sessionBusNamed() && QDBusConnection::sessionBus().isConnected();
    }
    return reachable_;
  }

  bool asked_ = false;
  bool reachable_ = false;
};

// Withdraws the entry's "urgent" flag when the window becomes the active one.
class ActivationWatch : public QObject {
 public:
  ActivationWatch(QWidget* window, std::function<void()> activated)
      : window_(window), activated_(std::move(activated)) {
    window_->installEventFilter(this);
  }
  ~ActivationWatch() override { window_->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::WindowActivate) activated_();
    return false;
  }

 private:
  QWidget* const window_;
  const std::function<void()> activated_;
};

class QtTaskbarEntry : public NativeTaskbarEntry {
 public:
  explicit QtTaskbarEntry(QtWindow& window)
      : window_(window.widget()), activation_(window_, [this] { withdrawUrgency(); }) {}

  ~QtTaskbarEntry() noexcept override {
    if (progressShown_ || urgent_) launcher_.update({{"progress-visible", false}, {"urgent", false}});
  }

  void showProgress(int done, int total) override {
    progressShown_ = true;
    launcher_.update({{"progress", static_cast<double>(done) / total}, {"progress-visible", true}});
  }

  void showFailed() override { hideProgress(); }

  void hideProgress() override {
    if (!progressShown_) return;
    progressShown_ = false;
    launcher_.update({{"progress-visible", false}});
  }

  void askAttention() override {
    if (window_->isActiveWindow()) return;
    QApplication::alert(window_);
    urgent_ = true;
    launcher_.update({{"urgent", true}});
  }

 private:
  void withdrawUrgency() {
    if (!urgent_) return;
    urgent_ = false;
    launcher_.update({{"urgent", false}});
  }

  QWidget* const window_;
  LauncherEntry launcher_;
  ActivationWatch activation_;
  bool progressShown_ = false;
  bool urgent_ = false;
};

}  // namespace

namespace toolkit {

std::unique_ptr<NativeTaskbarEntry> createTaskbarEntry(NativeWindow& window) {
  return std::make_unique<QtTaskbarEntry>(static_cast<QtWindow&>(window));
}

}  // namespace toolkit
