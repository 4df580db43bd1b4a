#include "QtWindow.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QWindow>

#include "app/qt/QtLook.h"
#include "app/qt/QtPictures.h"

namespace {

bool isNavigationKey(int key, bool& forward) {
  switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown: forward = true; return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp: forward = false; return true;
    default: return false;
  }
}

// The navigation keys a control would use itself but that move the focus here: every one for a
// button (it would move among buttons), Page Up and Page Down for a list (it would pick the
// neighbouring entry).
bool takenFromControl(const QObject* control, int key) {
  if (qobject_cast<const QAbstractButton*>(control)) return true;
  if (qobject_cast<const QComboBox*>(control)) return key == Qt::Key_PageUp || key == Qt::Key_PageDown;
  return false;
}

// A control the user acts on (a button, the list), as opposed to one only read or passed over.
bool userActsOn(const QWidget* control) {
  return qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QComboBox*>(control);
}

bool canTakeFocus(const QWidget* control) {
  return control->focusPolicy() != Qt::NoFocus && control->isVisible() && control->isEnabled();
}

bool isEnter(const QKeyEvent* key) {
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
         (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

// The Qt window behind QtWindow: close requests, background drags and focus keys.
class FormWidget : public QWidget {
 public:
  explicit FormWidget(QtWindow& window) : window_(window) {}

  bool moveFocusAmongControls(bool forward) { return QWidget::focusNextPrevChild(forward); }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (window_.acceptClose())
      event->accept();
    else
      event->ignore();
  }

  // Pressing the background moves the window, as the caption would. Controls keep their presses
  // to themselves (WA_NoMousePropagation), so only the uncovered client area starts a move.
  void mousePressEvent(QMouseEvent* event) override {
    if (QWindow* handle = windowHandle()) handle->startSystemMove();
    event->accept();
  }

  // Arrow and page keys that no control used move the focus.
  void keyPressEvent(QKeyEvent* event) override {
    bool forward = true;
    if (window_.keyboardNavigation_ && isNavigationKey(event->key(), forward) && window_.moveFocus(forward)) {
      event->accept();
      return;
    }
    QWidget::keyPressEvent(event);
  }

  // Activation: Qt gives the focus back to the control that had it, or to the first control that
  // takes it (the read-only status line at start); the window chooses first.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) window_.settleFocus();
    return QWidget::event(event);
  }

  // Keys that buttons and the list would use themselves move the focus like elsewhere; Enter
  // presses the focused button, as in a dialog (Space is the button's own).
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event)))
      if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
        button->click();
        return true;
      }
    if (event->type() == QEvent::KeyPress && window_.keyboardNavigation_) {
      const auto* key = static_cast<QKeyEvent*>(event);
      bool forward = true;
      if (key->modifiers() == Qt::NoModifier && isNavigationKey(key->key(), forward) &&
          takenFromControl(watched, key->key()))
        return window_.moveFocus(forward);
    }
    return QWidget::eventFilter(watched, event);
  }

  bool focusNextPrevChild(bool next) override {
    return window_.keyboardNavigation_ && QWidget::focusNextPrevChild(next);
  }

 private:
  QtWindow& window_;
};

QtWindow::QtWindow(const FormSettings& settings, CloseRequested closeRequested)
    : closeRequested_(std::move(closeRequested)), widget_(std::make_unique<FormWidget>(*this)) {
  QWidget& window = *widget_;
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
  window.setWindowTitle(displayText(settings.caption));
  window.setWindowIcon(iconNamed(settings.icon));
  window.move(settings.left, settings.top);
  window.setFixedSize(settings.clientWidth, settings.clientHeight);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, colourFromValue(settings.background));
  window.setPalette(palette);
  window.setAutoFillBackground(true);
}

QtWindow::~QtWindow() noexcept = default;

QWidget* QtWindow::widget() const { return widget_.get(); }

void QtWindow::show() {
  widget_->show();
  settleFocus();
}
bool QtWindow::shown() const { return widget_->isVisible(); }
void QtWindow::setEnabled(bool enabled) {
  widget_->setEnabled(enabled);
  if (enabled) settleFocus();
}
bool QtWindow::enabled() const { return widget_->isEnabled(); }
int QtWindow::clientWidth() const { return widget_->width(); }
std::string QtWindow::caption() const { return widget_->windowTitle().toStdString(); }

void QtWindow::requestClose() {
  programCloseRequested_ = true;
  widget_->close();
  programCloseRequested_ = false;
}

bool QtWindow::acceptClose() { return closeRequested_(programCloseRequested_); }

void QtWindow::enableKeyboardNavigation() {
  for (std::size_t i = 1; i < controls_.size(); ++i) QWidget::setTabOrder(controls_[i - 1], controls_[i]);
  keyboardNavigation_ = true;
}

bool QtWindow::moveFocus(bool forward) { return widget_->moveFocusAmongControls(forward); }

void QtWindow::addControl(QWidget* control) {
  controls_.push_back(control);
  if (takenFromControl(control, Qt::Key_PageDown)) control->installEventFilter(widget_.get());
}

void QtWindow::removeControl(QWidget* control) { std::erase(controls_, control); }

void QtWindow::settleFocus() {
  QWidget& window = *widget_;
  if (!keyboardNavigation_ || !window.isVisible() || !window.isEnabled()) return;
  // The window's own focus, whether it is active or not: an inactive window keeps it for its
  // activation, so nothing here activates the window behind the user's back.
  if (const QWidget* focused = window.focusWidget(); focused && focused != &window) {
    const auto holder = std::find_if(controls_.begin(), controls_.end(), [focused](const QWidget* control) {
      return control == focused || control->isAncestorOf(focused);
    });
    if (holder == controls_.end() || canTakeFocus(*holder)) return;  // not ours, or where the user put it
  }
  for (QWidget* control : controls_)
    if (userActsOn(control) && canTakeFocus(control)) {
      control->setFocus(Qt::OtherFocusReason);
      return;
    }
}

namespace toolkit {

std::unique_ptr<NativeWindow> createWindow(const FormSettings& settings,
                                           NativeWindow::CloseRequested closeRequested) {
  return std::make_unique<QtWindow>(settings, std::move(closeRequested));
}

}  // namespace toolkit
