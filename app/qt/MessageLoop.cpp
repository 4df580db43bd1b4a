// The message loop on Qt: a QEventLoop inside the application's QApplication.

#include "app/MessageLoop.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>

#include "app/qt/QtLook.h"
#include "app/qt/QtPictures.h"

// The posted tasks use the tasks object as their context, so a task still queued when State is
// destroyed never runs.
struct MessageLoop::State {
  QEventLoop loop;
  bool quitting = false;
  QObject tasks;  // posted tasks die with it when they never ran
};

MessageLoop::MessageLoop() : state_(std::make_unique<State>()) {}
MessageLoop::~MessageLoop() noexcept = default;

void MessageLoop::run() {
  // The flag lets a quit() made before run() stop the loop from starting, because exec() ignores
  // an earlier quit().
  if (!state_->quitting) state_->loop.exec();
}

void MessageLoop::quit() {
  state_->quitting = true;
  state_->loop.quit();
}

void MessageLoop::post(std::function<void()> task) {
  // The task is queued and runs later from the event loop, in the thread of the tasks object.
  QMetaObject::invokeMethod(&state_->tasks, std::move(task), Qt::QueuedConnection);
}

void showTaskbarEntry(const std::string& caption, const std::string& icon) {
  QGuiApplication::setApplicationDisplayName(displayText(caption));
  QGuiApplication::setWindowIcon(iconNamed(icon));
}

void showInfoMessageBox(const std::string& text, const std::string& caption) {
  // A modal box with no parent; exec() runs its own loop until the user closes it.
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, nullptr);
  box.exec();
}
