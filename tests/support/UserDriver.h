#pragma once
// The user's hands and eyes on the window, the same for both toolkits, so that each behaviour is
// written once as a scenario and runs on Qt (Linux) and on Win32 (Windows, under Wine). Input goes
// in as the toolkit delivers a user's keys and clicks; what the user sees is read through the
// controls' toolkit-free interface. One implementation per toolkit (qt/, win32/), chosen by CMake.
//
// Threads: the UI thread only (the one that runs the message loop).

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/THIComboBox.h"
#include "app/THIControl.h"
#include "app/THISimpleForm.h"

namespace user {

enum class Key { Tab, ShiftTab, Left, Right, Up, Down, PageUp, PageDown, Space, Enter };
enum class MouseButton { Left, Right, Middle };
struct ClientPoint {
  int x = 0;
  int y = 0;
};

const char* nameOf(Key key);
const char* nameOf(MouseButton button);

// Shows the window and makes it the active one, as the program's start does.
void showWindow(THISimpleForm& window);
// The user switches to another window, then back to this one.
void switchAwayAndBack(THISimpleForm& window);
// Input is handled at once; what a control posts to itself waits for the message loop, except
// for a pick, which returns once the list has raised it.

// Picks the entry at `index` of a list: with the arrow keys on Qt, with a click in the
// dropped-down list on Win32.
void pick(THIComboBox& list, int index);
// Opens the drop-down list, as a click on its arrow does, and closes it again without a pick.
void openList(THIComboBox& list);
// A left click on a button.
void click(THIControl& button);
// Types `text` into the list's field, key by key.
void typeInto(THIComboBox& list, const std::string& text);
// Ends typing in the list's field: Enter, then the focus leaves the field.
void finishTyping(THIComboBox& list);
// Puts the keyboard focus on the control, as a click into it would.
void focus(THIControl& control);
// Presses and releases a key as the system delivers it: to the control that has the keyboard
// focus, or to the window when none has (on Win32 the window gets it as a system key when not
// even the window has the focus).
void press(THISimpleForm& window, Key key);
// Presses `button` at a point of the window's client area and releases it; true when the press
// started a move of the window.
bool pressMovesWindow(THISimpleForm& window, ClientPoint point, MouseButton button);
// The close box.
void closeWindow(THISimpleForm& window);

// What the user sees of a control: its own state, whatever the window's.
inline bool shown(const THIControl& control) { return control.native().shown(); }
inline bool enabled(const THIControl& control) { return control.native().enabled(); }
inline std::string text(const THIControl& control) { return control.native().shownText(); }  // UTF-8
inline PixelRect place(const THIControl& control) { return control.native().place(); }
// The list's entries as it shows them, UTF-8.
std::vector<std::string> entries(const THIComboBox& list);
bool hasFocus(const THIControl& control);
// No control of the window has the keyboard focus.
bool noControlHasFocus(const THISimpleForm& window);
// How many top-level windows of this process are shown.
int shownTopLevelWindows();

}  // namespace user

// Handles what is queued for the UI thread now.
void takeQueuedMessages();
// Lets the message loop run until `condition` holds or the timeout has passed.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
// Lets the message loop run for `time`.
void letTheLoopRun(std::chrono::milliseconds time);
