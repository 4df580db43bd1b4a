#pragma once
// The main window: a fixed-size top-level window whose controls are placed by pixel. It raises
// onCreate from its start handler before it is first shown, and onClose when a close is accepted,
// after which event dispatch is off for good. While disabled it takes no input and refuses every
// close request.
//
// Threads: built, started, closed and destroyed on the UI thread; doEnabled and doClose may be
// called from any thread (applied on the UI thread through updates()); events on the UI thread.

#include <functional>
#include <memory>
#include <vector>

#include "app/ControlSettings.h"
#include "app/NativeControls.h"
#include "app/UiThreadBridge.h"
#include "elements/Points.h"

class THISimpleForm {
 public:
  explicit THISimpleForm(FormSettings settings);
  ~THISimpleForm() noexcept;
  THISimpleForm(const THISimpleForm&) = delete;
  THISimpleForm& operator=(const THISimpleForm&) = delete;

  // Enables the window unless the value is the integer 0.
  void doEnabled(const TData& value);
  // A program close request (no close check).
  void doClose(const TData& value);

  Event onCreate;
  Event onClose;
  // Read on a user close; a non-zero integer refuses it. Unlinked reads as 0.
  DataLink closeCheck;

  // Keyboard navigation between the controls, in the order they were created. Off until switched
  // on, once everything is built.
  void enableKeyboardNavigation() { native_->enableKeyboardNavigation(); }

  // Runs `handler` once the close has been accepted (the program ends its message loop there).
  void whenClosed(std::function<void()> handler) { whenClosed_ = std::move(handler); }
  bool closed() const { return closed_; }

  NativeWindow& native() const { return *native_; }
  int clientWidth() const { return settings_.clientWidth; }
  UiUpdateQueue& updates() { return bridge_.queue(); }

  // The labels stacked from the top, in creation order; a hidden one takes no room.
  void addTopAligned(NativeControl& label);
  void removeTopAligned(NativeControl& label);
  void layoutTopAligned();

 private:
  void start();
  bool acceptClose(bool programClose);

  FormSettings settings_;
  UiThreadBridge bridge_;
  std::unique_ptr<NativeWindow> native_;
  std::vector<NativeControl*> topAligned_;  // creation order
  bool closed_ = false;
  std::function<void()> whenClosed_;
};
