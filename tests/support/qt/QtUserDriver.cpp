// The user's input through Qt's test input, on the platform the tests run on (offscreen).

#include "tests/support/UserDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "app/qt/QtAccess.h"

namespace {

// Enter is sent as Return, the main keyboard's key; ShiftTab becomes Backtab, and press adds the
// Shift modifier to it.
Qt::Key qtKey(user::Key key) {
  switch (key) {
    case user::Key::Tab: return Qt::Key_Tab;
    case user::Key::ShiftTab: return Qt::Key_Backtab;
    case user::Key::Left: return Qt::Key_Left;
    case user::Key::Right: return Qt::Key_Right;
    case user::Key::Up: return Qt::Key_Up;
    case user::Key::Down: return Qt::Key_Down;
    case user::Key::PageUp: return Qt::Key_PageUp;
    case user::Key::PageDown: return Qt::Key_PageDown;
    case user::Key::Space: return Qt::Key_Space;
    case user::Key::Enter: return Qt::Key_Return;
  }
  // Only a value outside the enumerators gets here, as does NoButton below.
  return Qt::Key_unknown;
}

Qt::MouseButton qtButtonOf(user::MouseButton button) {
  switch (button) {
    case user::MouseButton::Left: return Qt::LeftButton;
    case user::MouseButton::Right: return Qt::RightButton;
    case user::MouseButton::Middle: return Qt::MiddleButton;
  }
  return Qt::NoButton;
}

// Whether a mouse press reached the window's own background, which answers it with a move.
class BackgroundPressWatch : public QObject {
 public:
  // Filters the window's events from construction to destruction, so a watch sees only the presses
  // made during its own scope.
  explicit BackgroundPressWatch(QWidget* window) : window_(window) { window_->installEventFilter(this); }
  ~BackgroundPressWatch() override { window_->removeEventFilter(this); }
  bool seen = false;

 protected:
  // Marks any press that reaches the window widget itself; returning false lets every event go on
  // to its target unchanged.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::MouseButtonPress) seen = true;
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

namespace user {

// Waits until the window is reported active, so the focus and key checks that follow see it as the
// active window.
void showWindow(THISimpleForm& window) {
  QWidget* widget = qtWidget(window);
  widget->show();
  QApplication::setActiveWindow(widget);
  QTest::qWaitForWindowActive(widget);
}

// A second top-level widget takes the activation first; it is destroyed when the function returns,
// after the form is active again.
void switchAwayAndBack(THISimpleForm& window) {
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  QTest::qWaitForWindowActive(&other);
  QWidget* widget = qtWidget(window);
  QApplication::setActiveWindow(widget);
  QTest::qWaitForWindowActive(widget);
}

void pick(THIComboBox& list, int index) {
  // With the arrow keys, entry by entry, as fast as a key held down: the entry reached is picked.
  QComboBox* box = qtComboBox(list);
  // The box takes the focus first, so the key clicks reach it and move its current entry one step
  // each.
  box->setFocus();
  while (box->currentIndex() < index) QTest::keyClick(box, Qt::Key_Down);
  while (box->currentIndex() > index) QTest::keyClick(box, Qt::Key_Up);
  QCoreApplication::processEvents();  // the pick is raised from the message loop
}

// The event loop runs after showing and after hiding, so what the list does on opening is handled
// before it closes with no pick.
void openList(THIComboBox& list) {
  QComboBox* box = qtComboBox(list);
  box->showPopup();
  QCoreApplication::processEvents();
  box->hidePopup();
  QCoreApplication::processEvents();
}

// QTest clicks at the widget's centre when no position is given.
void click(THIControl& button) { QTest::mouseClick(qtWidget(button), Qt::LeftButton); }

// The list must be editable, as lineEdit() is null otherwise; each character of the UTF-8 text
// arrives as its own key event.
void typeInto(THIComboBox& list, const std::string& text) {
  QLineEdit* field = qtComboBox(list)->lineEdit();
  field->setFocus();
  QTest::keyClicks(field, QString::fromStdString(text));
}

void finishTyping(THIComboBox& list) {
  QLineEdit* field = qtComboBox(list)->lineEdit();
  QTest::keyClick(field, Qt::Key_Return);
  emit field->editingFinished();  // as when the focus leaves the field
}

void focus(THIControl& control) { qtWidget(control)->setFocus(); }

// Keys go to the widget with the focus, or to the window when none has it, matching the declared
// behaviour.
void press(THISimpleForm& window, Key key) {
  QWidget* target = QApplication::focusWidget();
  if (!target) target = qtWidget(window);
  QTest::keyClick(target, qtKey(key), key == Key::ShiftTab ? Qt::ShiftModifier : Qt::NoModifier);
}

bool pressMovesWindow(THISimpleForm& window, ClientPoint point, MouseButton button) {
  QWidget* widget = qtWidget(window);
  const QPoint at(point.x, point.y);
  // As the window system delivers a press: to the widget under the point, disabled or not; a
  // control keeps its presses, the background starts a move.
  QWidget* under = widget->childAt(at);
  // A press on the background, where childAt finds nothing, goes to the window itself.
  QWidget* target = under ? under : widget;
  BackgroundPressWatch watch(widget);
  // The point is in window coordinates and is mapped into the target's; for example (30, 40) over
  // a child at (10, 10) becomes (20, 30).
  QTest::mousePress(target, qtButtonOf(button), Qt::NoModifier, target->mapFrom(widget, at));
  QTest::mouseRelease(target, qtButtonOf(button), Qt::NoModifier, target->mapFrom(widget, at));
  QCoreApplication::processEvents();
  return watch.seen;
}

void closeWindow(THISimpleForm& window) { qtWidget(window)->close(); }

std::vector<std::string> entries(const THIComboBox& list) {
  const QComboBox* box = qtComboBox(list);
  std::vector<std::string> shown;
  for (int i = 0; i < box->count(); ++i) shown.push_back(box->itemText(i).toStdString());
  return shown;
}

// A control counts as focused when a widget inside it has the focus, such as an editable list's
// field.
bool hasFocus(const THIControl& control) {
  QWidget* focused = QApplication::focusWidget();
  QWidget* widget = qtWidget(control);
  return focused && (focused == widget || widget->isAncestorOf(focused));
}

// The window widget itself holding the focus counts as no control having it.
bool noControlHasFocus(const THISimpleForm& window) {
  QWidget* focused = QApplication::focusWidget();
  return !focused || focused == qtWidget(window);
}

// Every visible top-level widget is counted, including a shown popup.
int shownTopLevelWindows() {
  int count = 0;
  for (const QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) ++count;
  return count;
}

}  // namespace user

void takeQueuedMessages() { QCoreApplication::processEvents(); }

// Runs the event loop until the condition holds; false means the timeout passed first.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

void letTheLoopRun(std::chrono::milliseconds time) { QTest::qWait(static_cast<int>(time.count())); }
