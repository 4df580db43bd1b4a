/*
 * Turns the driver's keys and mouse buttons into readable names, such as "Shift+Tab" or "left",
 * for the messages of failing checks.
 */
#include "tests/support/UserDriver.h"

namespace user {

const char* nameOf(Key key) {
  switch (key) {
    case Key::Tab: return "Tab";
    case Key::ShiftTab: return "Shift+Tab";
    case Key::Left: return "Left";
    case Key::Right: return "Right";
    case Key::Up: return "Up";
    case Key::Down: return "Down";
    case Key::PageUp: return "Page Up";
    case Key::PageDown: return "Page Down";
    case Key::Space: return "Space";
    case Key::Enter: return "Enter";
  }
  // Reached only by a value outside the enumerators, as each case returns.
  return "?";
}

const char* nameOf(MouseButton button) {
  switch (button) {
    case MouseButton::Left: return "left";
    case MouseButton::Right: return "right";
    case MouseButton::Middle: return "middle";
  }
  return "?";
}

}  // namespace user
