#pragma once
// What a window toolkit gives the window layer: a top-level window and the six kinds of control,
// each made from its settings, and the few things the layer asks of them afterwards. Each toolkit
// (app/qt, app/win32) implements this once; CMake builds one of them. The element classes
// (THISimpleForm, THILabel, ...) hold one native object each and keep the logic the toolkits share.
// Texts go in as Windows-1251; what a control shows is read back as UTF-8.
//
// Threads: everything here on the UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "app/ControlSettings.h"
#include "app/WindowTypes.h"

class NativeControl {
 public:
  virtual ~NativeControl() = default;

  virtual void setShown(bool shown) = 0;
  virtual bool shown() const = 0;  // its own state, whatever the window's
  // A control that holds the keyboard focus and is disabled (or hidden) drops it; the window then
  // gives it to the control the user will want, if any (see enableKeyboardNavigation).
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;  // its own state, whatever the window's
  virtual PixelRect place() const = 0;
  virtual void setPlace(const PixelRect& place) = 0;
  // The text as the control holds it, UTF-8; empty for a control without text.
  virtual std::string shownText() const = 0;
};

class NativeLabel : public NativeControl {
 public:
  virtual void setText(const std::string& cp1251) = 0;
  // The extent of the text in the label's own font, CR LF breaking the line.
  virtual PixelSize textSize() const = 0;
};

class NativeEdit : public NativeControl {
 public:
  virtual void setText(const std::string& cp1251) = 0;  // the caret goes to the start
};

class NativeComboBox : public NativeControl {
 public:
  // Appends an entry; the field's text and the selected entry stay as they are.
  virtual void addEntry(const std::string& cp1251) = 0;
  // Removes an entry; the field's text and the selection stay, unless the entry was the selected
  // one: then nothing is selected and the field is emptied.
  virtual void removeEntry(int index) = 0;
  virtual int selectedIndex() const = 0;  // -1: none
  virtual int entryCount() const = 0;
};

class NativeProgressBar : public NativeControl {
 public:
  virtual void setPosition(int position) = 0;  // within the range it was made with
  virtual int position() const = 0;
};

class NativeImage : public NativeControl {
 public:
  virtual PixelSize pictureSize() const = 0;  // 0 x 0 when no picture was found
};

class NativeWindow {
 public:
  // Asked when a close request arrives (a user's, or a program's through requestClose); true
  // accepts it, and the window then disappears.
  using CloseRequested = std::function<bool(bool programClose)>;

  virtual ~NativeWindow() = default;

  virtual void show() = 0;
  virtual bool shown() const = 0;
  // A disabled window takes no mouse or keyboard input.
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  virtual void requestClose() = 0;  // a program close request
  // Tab/Shift+Tab, the arrow keys and Page Up/Down move the focus between the controls in the
  // order they were made (keys a control uses itself stay with it); Space and Enter press the
  // focused button. While the window is enabled the focus stays on a control: where the user put
  // it, or else the first button or list, in creation order, that can take it. Off until switched on.
  virtual void enableKeyboardNavigation() = 0;
  virtual int clientWidth() const = 0;
  virtual std::string caption() const = 0;  // UTF-8
};

// One of these per toolkit; each control joins the window's focus order as it is made.
namespace toolkit {

std::unique_ptr<NativeWindow> createWindow(const FormSettings& settings,
                                           NativeWindow::CloseRequested closeRequested);
std::unique_ptr<NativeLabel> createLabel(NativeWindow& window, const LabelSettings& settings);
std::unique_ptr<NativeControl> createButton(NativeWindow& window, const ButtonSettings& settings,
                                            std::function<void()> clicked);
// `typed` gets the whole text after each change the user makes (not the program's).
std::unique_ptr<NativeEdit> createEdit(NativeWindow& window, const EditSettings& settings,
                                       std::function<void(std::string cp1251)> typed);
// `picked` gets the index of the entry the user picked, from the message loop after the list has
// finished changing its selection; typing into the field picks nothing. `droppingDown` runs when
// the user opens the list, before it shows, and where the toolkit hears the system tell of
// devices that came or went (Win32's WM_DEVICECHANGE), so that the entries can follow.
std::unique_ptr<NativeComboBox> createComboBox(NativeWindow& window, const ComboBoxSettings& settings,
                                               std::function<void(int index)> picked,
                                               std::function<void()> droppingDown);
std::unique_ptr<NativeProgressBar> createProgressBar(NativeWindow& window,
                                                     const ProgressBarSettings& settings);
std::unique_ptr<NativeImage> createImage(NativeWindow& window, const ImageSettings& settings);

}  // namespace toolkit
