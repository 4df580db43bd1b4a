#pragma once
// The Qt side of the window layer: the main window as a plain QWidget, and what every control
// does with its widget (shown, enabled, placed, in the window's focus order). The window keeps
// the keyboard focus on a control while it is enabled, as the Win32 window does.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QRect>
#include <QWidget>

#include "app/NativeControls.h"

class FormWidget;

class QtWindow : public NativeWindow {
 public:
  QtWindow(const FormSettings& settings, CloseRequested closeRequested);
  ~QtWindow() noexcept override;

  void show() override;
  bool shown() const override;
  void setEnabled(bool enabled) override;
  bool enabled() const override;
  void requestClose() override;
  void enableKeyboardNavigation() override;
  int clientWidth() const override;
  std::string caption() const override;

  QWidget* widget() const;
  void addControl(QWidget* control);
  void removeControl(QWidget* control);
  // After a control was shown, hidden, enabled or disabled, when the window is shown, enabled again
  // or activated: while the window is enabled and no control that can keep the focus has it, the
  // focus goes to the first button or list that can take it (what the user acts on next in every
  // view: the port list, then "Записать", then "OK"). Qt would leave it nowhere once the window
  // was disabled, or give it to the read-only status line at start.
  void settleFocus();

 private:
  friend class FormWidget;
  bool acceptClose();
  bool moveFocus(bool forward);

  CloseRequested closeRequested_;
  std::unique_ptr<FormWidget> widget_;
  std::vector<QWidget*> controls_;  // creation order
  bool keyboardNavigation_ = false;
  bool programCloseRequested_ = false;
};

// Lets tests and tools reach the widget behind any control of this toolkit.
class QtWidgetHolder {
 public:
  virtual ~QtWidgetHolder() = default;
  virtual QWidget* widget() const = 0;
};

template <typename Interface>
class QtControl : public Interface, public QtWidgetHolder {
 public:
  // Takes `widget`, already a child of the window's widget, and places it.
  QtControl(QtWindow& window, QWidget* widget, const PixelRect& place) : window_(window), widget_(widget) {
    setPlace(place);
    widget_->setAttribute(Qt::WA_NoMousePropagation);
    window_.addControl(widget_);
  }
  ~QtControl() noexcept override {
    window_.removeControl(widget_);
    delete widget_;
  }

  QWidget* widget() const override { return widget_; }

  void setShown(bool shown) override {
    // Qt would hand the focus of a control being hidden on to the next one; the window chooses.
    if (!shown) dropFocus();
    widget_->setVisible(shown);
    window_.settleFocus();
  }
  bool shown() const override { return !widget_->isHidden(); }
  void setEnabled(bool enable) override {
    // Qt would hand the focus of a control being disabled on to the next one, as if by Tab (and a
    // line edit reached that way selects all its text); the window chooses instead.
    if (!enable) dropFocus();
    widget_->setEnabled(enable);
    window_.settleFocus();
  }
  bool enabled() const override { return widget_->isEnabledTo(widget_->window()); }
  PixelRect place() const override {
    const QRect g = widget_->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
  }
  void setPlace(const PixelRect& place) override {
    widget_->setGeometry(place.left, place.top, place.width, place.height);
  }
  std::string shownText() const override { return {}; }

 protected:
  QtWindow& window_;
  QWidget* const widget_;

 private:
  void dropFocus() {
    QWidget* focused = widget_->window()->focusWidget();
    if (focused && (focused == widget_ || widget_->isAncestorOf(focused))) focused->clearFocus();
  }
};
