/*
 * Drives the main-window controls through their do-operations and checks what the Qt widgets end
 * up showing. Operations called off the UI thread are only queued and never wait for it;
 * QCoreApplication::processEvents then applies them in call order, with a pending text replaced
 * rather than queued again. On the UI thread an operation first applies whatever was left pending
 * and then runs at once, unless its control is hidden. Events such as onSelect and onClick are
 * raised only when a dispatch::ScopedSwitch turns dispatch on, and a pick is raised from the
 * message loop rather than inside the key press.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "elements/Dispatch.h"
#include "tests/app/UnitFixture.h"

namespace {

using namespace std::chrono_literals;

// What an event delivered: the value as text, its chained value, and when it ran.
struct Delivery {
  // The value's text as raised.
  std::string text;
  // The integer of the value chained behind it, or none when nothing is chained.
  std::optional<std::int32_t> chained;
  // The list's current index when the handler ran, which shows whether the selection had already
  // changed.
  int selectedIndexThen;
};

TEST_F(UnitFixture, OperationsFromAnotherThreadArriveInCallOrderAndNeverBlockIt) {
  int statusChanges = 0;
  QObject::connect(qtEdit(u().statusLine()), &QLineEdit::textChanged, [&] { ++statusChanges; });
  constexpr int kPorts = 200;

  std::promise<void> finished;
  std::thread worker([&] {
    for (int i = 1; i <= kPorts; ++i) {
      u().portList().doAdd(TData("COM" + std::to_string(i)));
      u().statusLine().doText(TData(i));
      const std::string crc = "C" + std::to_string(i);
      // The CRC field is written and read back on the worker thread in the same pass, so its
      // read-back has to give the latest value before the UI thread has applied anything.
      u().crcField().doText(TData(crc));
      // Read back at once on this thread, without waiting for the widget.
      EXPECT_EQ(u().crcField().text().toStr(), crc);
      // Positions run 5, 10, …, 1000 for i = 1…200.
      u().uploadProgress().doPosition(TData(i * 5));
    }
    // 5000 is above the bar's maximum of 1015, so the expected final value is 1015, not 5000 and
    // not the loop's last 1000.
    u().uploadProgress().doPosition(TData(5000));  // held to the range
    // A non-empty text counts as true, so this enables the button.
    u().writeButton().doEnabled(TData("TARVENMOLIX"));
    u().okButton().doVisible(TData(1));
    u().mainWindow().doEnabled(TData(0));
    finished.set_value();
  });
  // The UI thread runs no events while it waits, so the worker has to get through on its own.
  const bool workerDone = finished.get_future().wait_for(60s) == std::future_status::ready;
  worker.join();
  // The join comes first so that a failed wait does not leave the thread running into the
  // destroyed fixture.
  ASSERT_TRUE(workerDone) << "a control operation waited for the UI thread";

  EXPECT_EQ(qtComboBox(u().portList())->count(), 0) << "applied only on the UI thread";
  // Before events run, the widget still shows the initial "FFFF" even though the worker's
  // read-back already gave the new text.
  EXPECT_EQ(qtEdit(u().crcField())->text(), QString("FFFF"));
  QCoreApplication::processEvents();

  QComboBox* ports = qtComboBox(u().portList());
  ASSERT_EQ(ports->count(), kPorts);
  for (int i = 0; i < kPorts; ++i) EXPECT_EQ(ports->itemText(i), QString("COM%1").arg(i + 1));
  EXPECT_EQ(ports->currentIndex(), -1);
  EXPECT_EQ(qtEdit(u().statusLine())->text(), QString::number(kPorts));
  // The status text was set 200 times, but only the latest pending value reaches the widget, so
  // textChanged fires once.
  EXPECT_EQ(statusChanges, 1) << "a pending text is replaced, not queued once per change";
  EXPECT_EQ(qtEdit(u().crcField())->text(), QString("C%1").arg(kPorts));
  EXPECT_EQ(qtProgressBar(u().uploadProgress())->value(), 1015);
  // isEnabledTo is used because the main window is disabled by the last call, which would make
  // isEnabled false for every child.
  EXPECT_TRUE(qtWidget(u().writeButton())->isEnabledTo(qtWidget(u().mainWindow())));
  // isHidden rather than isVisible, because the window itself is never shown in this test.
  EXPECT_FALSE(qtWidget(u().okButton())->isHidden());
  EXPECT_FALSE(qtWidget(u().mainWindow())->isEnabled());
}

TEST_F(UnitFixture, AnOperationOnTheUiThreadComesAfterWhatAnotherThreadLeftPending) {
  std::thread([&] { u().portList().doAdd(TData("COM1")); }).join();
  // No processEvents is needed: the UI-thread call applies the pending COM1 first and then adds
  // COM2 at once.
  u().portList().doAdd(TData("COM2"));  // UI thread: at once, behind COM1
  QComboBox* ports = qtComboBox(u().portList());
  ASSERT_EQ(ports->count(), 2);
  EXPECT_EQ(ports->itemText(0), QString("COM1"));
  EXPECT_EQ(ports->itemText(1), QString("COM2"));
}

// A hidden control's text and position set, then the control shown: each is already in place when
// the control appears, from another thread as from the UI thread, and the read-back is the text
// set last.
TEST_F(UnitFixture, ATextOrPositionSetBeforeShowingIsThereWhenTheControlAppears) {
  QLineEdit* crc = qtEdit(u().crcField());
  QProgressBar* bar = qtProgressBar(u().uploadProgress());
  std::vector<std::string> seen;  // what each change found
  QObject::connect(crc, &QLineEdit::textChanged, [&](const QString& text) {
    seen.push_back("text " + text.toStdString() + (crc->isHidden() ? " hidden" : " shown"));
  });
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
    seen.push_back("position " + std::to_string(value) + (bar->isHidden() ? " hidden" : " shown"));
  });
  const auto calls = [&] {
    u().crcField().doText(TData("40BF"));
    u().uploadProgress().doPosition(TData(7));
    u().crcField().doVisible(TData(1));
    u().uploadProgress().doVisible(TData(1));
    u().crcField().doText(TData("00FF"));
  };
  struct Case {
    const char* name;
    bool fromWorker;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"from another thread", true, {"text 00FF hidden", "position 7 hidden"}},
      // Hidden, the first two are queued; showing applies them first. Shown, the field takes its
      // text at once.
      {"on the UI thread", false, {"text 40BF hidden", "position 7 hidden", "text 00FF shown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from both controls hidden with the text "FFFF" and position 0; the wait
    // covers resets that a hidden control only queues.
    u().crcField().doVisible(TData(0));
    u().uploadProgress().doVisible(TData(0));
    u().crcField().doText(TData("FFFF"));
    u().uploadProgress().doPosition(TData(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return crc->text() == "FFFF" && bar->value() == 0; }));
    // Cleared after the reset so that only the changes made by the case's calls are recorded.
    seen.clear();
    if (c.fromWorker)
      std::thread(calls).join();
    else
      calls();
    // The read-back gives the last text set at once, before any of the queued work has been
    // applied.
    EXPECT_EQ(u().crcField().text().toStr(), "00FF");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crc->isHidden() && !bar->isHidden(); }));
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(crc->text(), QString("00FF"));
    EXPECT_FALSE(crc->isHidden());
    EXPECT_FALSE(bar->isHidden());
  }
}

TEST_F(UnitFixture, SetVisibleAndSetEnabledFollowTheTruthRule) {
  struct Case {
    TData value;
    bool expected;
  };
  const std::vector<Case> cases = {
      {TData(0), false}, {TData(1), true}, {TData(-1), true}, {TData(), true},
      {TData(""), true}, {TData("0"), true}, {TData(0.0), true}, {TData("FZ"), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("value '" + c.value.toStr() + "'");
    u().okButton().doVisible(c.value);
    // The window is hidden here, so visibility is read from the button's own hidden flag.
    EXPECT_EQ(!qtWidget(u().okButton())->isHidden(), c.expected);
    u().writeButton().doEnabled(c.value);
    EXPECT_EQ(qtWidget(u().writeButton())->isEnabled(), c.expected);
  }
}

TEST_F(UnitFixture, SetTextTakesTheValueAsAStringAndDecodesWindows1251ForDisplay) {
  THIEdit& status = u().statusLine();
  status.doText(TData(-42));
  EXPECT_EQ(qtEdit(status)->text(), QString("-42"));
  status.doText(TData());
  // An empty value is shown as an empty text.
  EXPECT_EQ(qtEdit(status)->text(), QString());
  // Bytes from the device pass through unchanged and are decoded only for the screen.
  const std::string deviceLine = cp1251("Устройство: ") + "\xC1\xCF-1 \x01";
  status.doText(TData(deviceLine));
  // The raw bytes, control byte included, come back from text() unchanged; only the widget's text
  // is decoded.
  EXPECT_EQ(status.text().toStr(), deviceLine);
  EXPECT_EQ(qtEdit(status)->text(), QString("Устройство: БП-1 \x01"));
}

TEST_F(UnitFixture, AddingAnEntryLeavesTheFieldAndTheSelectionAlone) {
  QComboBox* ports = qtComboBox(u().portList());
  // With nothing selected the index is -1; adding must neither select the new entry nor clear the
  // typed text.
  ports->setEditText("typed");
  u().portList().doAdd(TData("COM1"));
  EXPECT_EQ(ports->currentIndex(), -1);
  EXPECT_EQ(ports->currentText(), QString("typed"));

  ports->setCurrentIndex(0);
  u().portList().doAdd(TData("COM2"));
  // Once an entry is selected, adding another keeps both the index and its shown text.
  EXPECT_EQ(ports->currentIndex(), 0);
  EXPECT_EQ(ports->currentText(), QString("COM1"));
}

// Gives the port list two entries, records each onSelect delivery and shows the window so that key
// and mouse input reach the list.
class PortListPick : public UnitFixture {
 protected:
  void SetUp() override {
    UnitFixture::SetUp();
    u().portList().doAdd(TData("COM1"));
    u().portList().doAdd(TData("COM3"));
    u().portList().onSelect.link([this](const TData& value) {
      deliveries.push_back({value.toStr(), value.next() ? std::optional(value.next()->toInt()) : std::nullopt,
                            qtComboBox(u().portList())->currentIndex()});
    });
    qtWidget(u().mainWindow())->show();
  }

  // Dispatch is switched on for the fixture's whole life, so onSelect is raised.
  dispatch::ScopedSwitch dispatchOn{true};
  std::vector<Delivery> deliveries;
};

TEST_F(PortListPick, PickingAnEntryRaisesItsTextFromTheMessageLoopAfterTheSelectionChanged) {
  QComboBox* ports = qtComboBox(u().portList());
  QTest::keyClick(ports, Qt::Key_Down);
  // From index -1 the first Down selects COM1 (index 0) and the second COM3 (index 1).
  QTest::keyClick(ports, Qt::Key_Down);
  EXPECT_TRUE(deliveries.empty()) << "raised later, from the message loop";
  QCoreApplication::processEvents();
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[1].text, "COM3");
  // The chained value is 0 for this pick.
  EXPECT_EQ(deliveries[1].chained, 0);
  // Index 1 at delivery shows that the event ran after the selection had moved.
  EXPECT_EQ(deliveries[1].selectedIndexThen, 1);
}

TEST_F(PortListPick, TypingAPortNameIntoTheFieldPicksNothing) {
  QLineEdit* field = qtComboBox(u().portList())->lineEdit();
  QTest::keyClicks(field, "COM3");
  QTest::keyClick(field, Qt::Key_Return);
  // Sent by hand because no other widget takes the focus in this test.
  emit field->editingFinished();  // as when the focus leaves the field
  QCoreApplication::processEvents();
  EXPECT_TRUE(deliveries.empty());
  // The editable list must not turn Return into a new entry.
  EXPECT_EQ(qtComboBox(u().portList())->count(), 2) << "nothing typed becomes an entry";
}

TEST_F(UnitFixture, ButtonsRaiseTheirFixedValues) {
  dispatch::ScopedSwitch on(true);
  std::vector<TData> clicks;
  u().writeButton().onClick.link([&](const TData& v) { clicks.push_back(v); });
  u().okButton().onClick.link([&](const TData& v) { clicks.push_back(v); });
  // The write button starts disabled and the OK button hidden, so both are made clickable first.
  u().writeButton().doEnabled(TData(1));
  u().okButton().doVisible(TData(1));
  qtWidget(u().mainWindow())->show();
  QTest::mouseClick(qtButton(u().writeButton()), Qt::LeftButton);
  QTest::mouseClick(qtButton(u().okButton()), Qt::LeftButton);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_TRUE(clicks[0].isInt());
  // The write button raises the integer 0, while the OK button raises an empty value.
  EXPECT_EQ(clicks[0].toInt(), 0);
  EXPECT_TRUE(clicks[1].isEmpty());
}

}  // namespace

namespace {

TEST_F(UnitFixture, DisablingTheFocusedPortListHandsTheFocusToNoOtherControl) {
  QWidget* window = qtWidget(u().mainWindow());
  window->show();
  QApplication::setActiveWindow(window);
  QComboBox* ports = qtComboBox(u().portList());
  ports->setFocus();
  // Focus only arrives once the window is active, so this waits up to 2000 ms.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ports->hasFocus(); }, 2000));
  u().portList().doEnabled(TData(0));  // as when a device has been found
  QLineEdit* status = qobject_cast<QLineEdit*>(qtWidget(u().statusLine()));
  ASSERT_NE(status, nullptr);
  EXPECT_FALSE(status->hasFocus());
  // Neither focus nor selected text may land on the status line when the list gives up the focus.
  EXPECT_FALSE(status->hasSelectedText()) << "the status text is not shown selected";
}

}  // namespace
