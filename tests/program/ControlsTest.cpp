// The controls answering the program's operations and the user's input, the same on both toolkits.

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "elements/Dispatch.h"
#include "tests/program/WindowFixture.h"

namespace {

using namespace std::chrono_literals;

// The worker makes 200 rounds of control operations while the UI thread only waits on the future
// and pumps nothing, so each operation must queue for the UI thread rather than wait for it. Until
// the pump runs, the screen shows none of them: no entries and still the first CRC text, even
// though the element's own text reads back at once.
TEST_F(WindowFixture, OperationsFromAnotherThreadArriveInCallOrderAndNeverBlockIt) {
  constexpr int kPorts = 200;
  std::promise<void> finished;
  std::thread worker([&] {
    for (int i = 1; i <= kPorts; ++i) {
      u().portList().doAdd(TData("COM" + std::to_string(i)));
      u().statusLine().doText(TData(cp1251("Порт ") + std::to_string(i)));
      const std::string crc = "C" + std::to_string(i);
      u().crcField().doText(TData(crc));
      // Read back at once on this thread, without waiting for the control.
      EXPECT_EQ(u().crcField().text().toStr(), crc);
      u().uploadProgress().doPosition(TData(i * 5));
    }
    // Read back at the end as 1015, the top of the bar's range; the loop's largest position, 1000,
    // lies within it.
    u().uploadProgress().doPosition(TData(5000));  // held to the range
    // A text counts as true, so this enables the button.
    u().writeButton().doEnabled(TData("TARVENMOLIX"));
    u().okButton().doVisible(TData(1));
    u().mainWindow().doEnabled(TData(0));
    finished.set_value();
  });
  // The UI thread takes no messages while it waits, so the worker has to get through on its own.
  const bool workerDone = finished.get_future().wait_for(60s) == std::future_status::ready;
  worker.join();
  ASSERT_TRUE(workerDone) << "a control operation waited for the UI thread";
  EXPECT_TRUE(user::entries(u().portList()).empty()) << "applied only on the UI thread";
  EXPECT_EQ(user::text(u().crcField()), "FFFF");

  // The window's disabling was queued last, and operations apply in call order, so once waitFor
  // (which pumps) sees it, every earlier entry and text is in.
  ASSERT_TRUE(waitFor([&] { return !u().mainWindow().native().enabled(); }, 10s));
  const std::vector<std::string> entries = user::entries(u().portList());
  ASSERT_EQ(entries.size(), std::size_t(kPorts));
  for (int i = 0; i < kPorts; ++i) EXPECT_EQ(entries[std::size_t(i)], "COM" + std::to_string(i + 1));
  // Adding entries selects nothing.
  EXPECT_EQ(u().portList().list().selectedIndex(), -1);
  EXPECT_EQ(user::text(u().statusLine()), "Порт " + std::to_string(kPorts));
  EXPECT_EQ(user::text(u().crcField()), "C" + std::to_string(kPorts));
  EXPECT_EQ(u().uploadProgress().bar().position(), 1015);
  EXPECT_TRUE(user::enabled(u().writeButton()));
  EXPECT_TRUE(user::shown(u().okButton()));
}

TEST_F(WindowFixture, AnOperationOnTheUiThreadComesAfterWhatAnotherThreadLeftPending) {
  // COM1 is left queued by the other thread; the UI-thread add applies it first, so the order
  // stays COM1, COM2.
  std::thread([&] { u().portList().doAdd(TData("COM1")); }).join();
  u().portList().doAdd(TData("COM2"));  // UI thread: at once, behind COM1
  EXPECT_EQ(user::entries(u().portList()), (std::vector<std::string>{"COM1", "COM2"}));
}

TEST_F(WindowFixture, SetVisibleAndSetEnabledFollowTheTruthRule) {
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
    EXPECT_EQ(user::shown(u().okButton()), c.expected);
    u().writeButton().doEnabled(c.value);
    EXPECT_EQ(user::enabled(u().writeButton()), c.expected);
    u().mainWindow().doEnabled(c.value);
    EXPECT_EQ(u().mainWindow().native().enabled(), c.expected);
  }
}

TEST_F(WindowFixture, SetTextTakesTheValueAsAStringAndDecodesWindows1251ForDisplay) {
  THIEdit& status = u().statusLine();
  // A non-text value is shown as its text: -42 as "-42", and the empty value as "".
  status.doText(TData(-42));
  EXPECT_EQ(user::text(status), "-42");
  status.doText(TData());
  EXPECT_EQ(user::text(status), "");
  // Bytes from the device pass through unchanged and are decoded only for the screen.
  const std::string deviceLine = cp1251("Устройство: ") + "\xC1\xCF-1 \x01";
  status.doText(TData(deviceLine));
  // The element holds the Windows-1251 bytes exactly as given; only the on-screen text is decoded,
  // and the control byte \x01 comes through both.
  EXPECT_EQ(status.text().toStr(), deviceLine);
  EXPECT_EQ(user::text(status), "Устройство: БП-1 \x01");
}

// Typed text survives an add while nothing is selected; after a pick, a later add keeps index 0
// and the shown COM1.
TEST_F(WindowFixture, AddingAnEntryLeavesTheFieldAndTheSelectionAlone) {
  user::showWindow(u().mainWindow());
  user::typeInto(u().portList(), "typed");
  u().portList().doAdd(TData("COM1"));
  EXPECT_EQ(u().portList().list().selectedIndex(), -1);
  EXPECT_EQ(user::text(u().portList()), "typed");

  user::pick(u().portList(), 0);
  u().portList().doAdd(TData("COM2"));
  EXPECT_EQ(u().portList().list().selectedIndex(), 0);
  EXPECT_EQ(user::text(u().portList()), "COM1");
}

// The write button raises integer 0 and the OK button raises the empty value; both are enabled and
// shown first so the native clicks reach them.
TEST_F(WindowFixture, ButtonsRaiseTheirFixedValues) {
  dispatch::ScopedSwitch on(true);
  std::vector<TData> clicks;
  u().writeButton().onClick.link([&](const TData& v) { clicks.push_back(v); });
  u().okButton().onClick.link([&](const TData& v) { clicks.push_back(v); });
  u().writeButton().doEnabled(TData(1));
  u().okButton().doVisible(TData(1));
  user::showWindow(u().mainWindow());
  user::click(u().writeButton());
  user::click(u().okButton());
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_TRUE(clicks[0].isInt());
  EXPECT_EQ(clicks[0].toInt(), 0);
  EXPECT_TRUE(clicks[1].isEmpty());
}

// Starts with two entries, COM1 and COM3, whose onSelect recorder notes the value, its chained
// integer and the selection at the moment the event ran; the list gets the focus so keys reach it.
class PortListPick : public WindowFixture {
 protected:
  // What the list's event delivered: the value as text, its chained value, and the selection
  // when it ran.
  struct Pick {
    std::string text;
    std::optional<std::int32_t> chained;
    int selectedThen;
  };

  void SetUp() override {
    WindowFixture::SetUp();
    u().portList().doAdd(TData("COM1"));
    u().portList().doAdd(TData("COM3"));
    u().portList().onSelect.link([this](const TData& value) {
      // Nothing chained is recorded as nullopt, so a pick without a chain shows up as a mismatch
      // against 0.
      picks.push_back({value.toStr(), value.next() ? std::optional(value.next()->toInt()) : std::nullopt,
                       u().portList().list().selectedIndex()});
    });
    user::showWindow(u().mainWindow());
    user::focus(u().portList());
  }

  dispatch::ScopedSwitch dispatchOn{true};
  std::vector<Pick> picks;
};

// An arrow-key pick is not raised during the key press but later from the message loop; it carries
// the entry text with 0 chained behind it, and by then the selection has already moved.
TEST_F(PortListPick, EachArrowKeyPickRaisesItsEntryOnceFromTheMessageLoop) {
  ASSERT_TRUE(user::hasFocus(u().portList()));
  user::press(u().mainWindow(), user::Key::Down);
  EXPECT_TRUE(picks.empty()) << "raised later, from the message loop";
  ASSERT_TRUE(waitFor([&] { return !picks.empty(); }, 5s));
  // Takes the messages still queued, so that a second raise of the same pick would show in the
  // count.
  takeQueuedMessages();
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].text, "COM1");
  EXPECT_EQ(picks[0].chained, 0);
  EXPECT_EQ(picks[0].selectedThen, 0);

  user::press(u().mainWindow(), user::Key::Down);
  ASSERT_TRUE(waitFor([&] { return picks.size() > 1; }, 5s));
  takeQueuedMessages();
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[1].text, "COM3");
  EXPECT_EQ(picks[1].selectedThen, 1);
  EXPECT_EQ(user::text(u().portList()), "COM3");
}

// Each pick reopens the port and asks the device again: keys pressed before the loop runs make one
// pick, of the entry they reached.
TEST_F(PortListPick, ArrowKeysPressedBeforeTheLoopRunsRaiseOnePickOfTheEntryReached) {
  ASSERT_TRUE(user::hasFocus(u().portList()));
  user::press(u().mainWindow(), user::Key::Down);
  user::press(u().mainWindow(), user::Key::Down);
  EXPECT_TRUE(picks.empty()) << "raised later, from the message loop";
  ASSERT_TRUE(waitFor([&] { return !picks.empty(); }, 5s));
  takeQueuedMessages();
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].text, "COM3");
  EXPECT_EQ(picks[0].selectedThen, 1);
}

// A pick from the dropped-down list is raised at once, with no wait for the loop.
TEST_F(PortListPick, APickInTheDroppedDownListRaisesThatEntry) {
  user::pick(u().portList(), 1);
  ASSERT_FALSE(picks.empty());
  EXPECT_EQ(picks.back().text, "COM3");
  EXPECT_EQ(picks.back().selectedThen, 1);
}

// Typed text becomes neither an entry nor a pick, even when it matches an existing entry.
TEST_F(PortListPick, TypingAPortNameIntoTheFieldPicksNothing) {
  user::typeInto(u().portList(), "COM3");
  user::finishTyping(u().portList());
  takeQueuedMessages();
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(user::text(u().portList()), "COM3");
  EXPECT_EQ(user::entries(u().portList()).size(), 2u) << "nothing typed becomes an entry";
}

}  // namespace
