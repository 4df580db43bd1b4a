// The program's entry, its start and close orders and its close requests, the same on both
// toolkits.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "elements/Dispatch.h"
#include "program/ProgramEntry.h"
#include "tests/program/WindowFixture.h"
#include "tests/support/NoPorts.h"

namespace {

// The unit's creation order, the controls among them in their focus order.
const std::vector<std::string> kCreationOrder = {
    "mainWindow", "errorTitle", "errorHint", "writeButton", "statusLine", "portList",
    "sendMerge", "identificationUnit", "uploadUnit", "receiveRouter", "serialPort",
    "writePressedFan", "uploadProgress", "foundFan", "portListLocker", "closePortMerge",
    "updateVersionLabel", "crcField", "crcReceivedCaption", "crcCaption", "writeEnableMerge",
    "selectedPort", "portChosenFan", "finishFan", "hideValue", "showValue", "normalViewFan",
    "windowEnableMerge", "finishShowFan", "okButton", "successText", "successFan",
    "successShowValue", "errorViewValue", "errorFan", "errorViewFan", "errorPicture",
    "errorViewGate", "gateCloser", "doneSwitch", "errorCheck", "successDelay", "windowClosedFan",
    "uploadStartedSwitch", "relistCheck", "portGoneFan", "listUnlocker", "writeLocker", "taskbarEntry"};

// One run of the entry, with the information box replaced by a recorder and the window closed
// by the user as soon as the message loop runs.
struct EntryRun {
  // Each call to the replaced information box adds one text and caption pair, so its size counts
  // how often the box was shown.
  std::vector<std::pair<std::string, std::string>> infoBoxes;
  bool builtUnit = false;
  bool sawWindowRunning = false;
  // Stays -1 unless the box is shown; then it holds the number of top-level windows shown at that
  // moment, which tells whether the box came before the main window.
  int windowsShownAtInfoBox = -1;
  bool unitPublishedAtInfoBox = false;
  // Stays -1 until runEntry returns, so a run that never returns its code is told apart from a
  // zero exit.
  int exitCode = -1;

  void run(const std::vector<std::string>& arguments) {
    EntryOptions options;
    options.window.ports = catalogWithoutPorts();  // the machine's own ports stay untouched
    // The recorder stands in for the real box and also notes whether a unit was already published
    // through current() when the box appeared.
    options.showInfoBox = [this](const std::string& text, const std::string& caption) {
      infoBoxes.emplace_back(text, caption);
      windowsShownAtInfoBox = user::shownTopLevelWindows();
      unitPublishedAtInfoBox = TClassSimpleForm_24C8870::current() != nullptr;
    };
    options.built = [this](TClassSimpleForm_24C8870&) { builtUnit = true; };
    // Closing the window from inside the running hook ends the message loop, so runEntry returns
    // without a user; without the close the run would not end.
    options.running = [this](TClassSimpleForm_24C8870& unit) {
      sawWindowRunning = unit.mainWindow().native().shown() && dispatch::isOn();
      user::closeWindow(unit.mainWindow());
    };
    exitCode = runEntry(arguments, options);
  }
};

struct ArgumentCase {
  std::vector<std::string> arguments;
  bool showsInfoBox;
};

class FirstArgumentTest : public testing::TestWithParam<ArgumentCase> {};

// The match is exact and only on the first argument: "/IH", "/ih ", "x/ih", "/i", an empty string,
// "/ih" in second place and no arguments at all each build and run the window instead.
TEST_P(FirstArgumentTest, OnlyExactlyIhAsTheFirstArgumentShowsTheInfoBox) {
  EntryRun entry;
  entry.run(GetParam().arguments);
  EXPECT_EQ(entry.exitCode, 0);
  if (GetParam().showsInfoBox) {
    ASSERT_EQ(entry.infoBoxes.size(), 1u);
    EXPECT_EQ(entry.infoBoxes[0].first, "Сделано в HiAsm.");
    EXPECT_EQ(entry.infoBoxes[0].second, "HiAsm Info");
    // On the box path nothing is built: no unit, no shown window and no published unit when the
    // box appears.
    EXPECT_FALSE(entry.builtUnit);
    EXPECT_EQ(entry.windowsShownAtInfoBox, 0);
    EXPECT_FALSE(entry.unitPublishedAtInfoBox);
  } else {
    EXPECT_TRUE(entry.infoBoxes.empty());
    EXPECT_TRUE(entry.builtUnit);
    EXPECT_TRUE(entry.sawWindowRunning);
  }
  // Whichever path ran, the entry leaves dispatch off and no unit published.
  EXPECT_FALSE(dispatch::isOn());
  EXPECT_EQ(TClassSimpleForm_24C8870::current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstArgumentTest, testing::Values(
    ArgumentCase{{"/ih"}, true},
    ArgumentCase{{"/ih", "more", "args"}, true},
    ArgumentCase{{"/IH"}, false},
    ArgumentCase{{"/ih "}, false},
    ArgumentCase{{"x/ih"}, false},
    ArgumentCase{{"/i"}, false},
    ArgumentCase{{""}, false},
    ArgumentCase{{"COM3", "/ih"}, false},
    ArgumentCase{{}, false}));

TEST(ProgramRunTest, StartsAndClosesInOrderAndDestroysInReverse) {
  std::vector<std::string> order;  // what happened, in order
  // created holds every element name in creation order; held keeps only those the unit holds, the
  // ones whose destruction the test expects to hear of.
  std::vector<std::string> created, destroyed, held;
  bool clickReachedAfterClose = false;

  EntryOptions options;
  options.window.ports = catalogWithoutPorts();
  options.window.elementDestroyed = [&](const std::string& name) { destroyed.push_back(name); };
  // At the moment built runs, the unit is already published while dispatch is still off and the
  // window still hidden.
  options.built = [&](TClassSimpleForm_24C8870& unit) {
    EXPECT_EQ(TClassSimpleForm_24C8870::current(), &unit);
    EXPECT_FALSE(dispatch::isOn());
    EXPECT_FALSE(unit.mainWindow().native().shown());
    created = unit.elements().names();
    for (const std::string& name : created)
      if (unit.elements().holds(name)) held.push_back(name);
    // The window handle is captured at link time so the handler can report whether the window was
    // already shown when onCreate fired.
    unit.mainWindow().onCreate.link([&, &window = unit.mainWindow().native()](const TData& v) {
      order.push_back(std::string("onCreate") + (v.isEmpty() ? " empty" : " value") +
                      (window.shown() ? " shown" : " hidden"));
    });
    unit.mainWindow().onClose.link([&](const TData& v) {
      order.push_back(std::string("onClose") + (v.isEmpty() ? " empty" : " value") +
                      (dispatch::isOn() ? " dispatch on" : " dispatch off"));
    });
    unit.writeButton().onClick.link([&](const TData&) { clickReachedAfterClose = true; });
  };
  options.running = [&](TClassSimpleForm_24C8870& unit) {
    order.push_back(unit.mainWindow().native().shown() ? "running shown" : "running hidden");
    unit.writeButton().doEnabled(TData(1));
    // Closing turns dispatch off, which the next entry in order records.
    user::closeWindow(unit.mainWindow());  // the user closes the window
    order.push_back(dispatch::isOn() ? "closed, dispatch on" : "closed, dispatch off");
    // Whatever is raised after the close reaches nothing.
    user::click(unit.writeButton());
  };

  EXPECT_EQ(runEntry({}, options), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"onCreate empty hidden", "running shown",
                                             "onClose empty dispatch on", "closed, dispatch off"}));
  EXPECT_FALSE(clickReachedAfterClose);
  EXPECT_EQ(created, kCreationOrder);
  // Destruction runs in reverse creation order over the held elements only; for example,
  // mainWindow, created first, must be destroyed last.
  std::vector<std::string> reversed(held.rbegin(), held.rend());
  EXPECT_EQ(destroyed, reversed);
  ASSERT_FALSE(destroyed.empty());
  EXPECT_EQ(destroyed.back(), "mainWindow");
}

struct CloseCase {
  const char* name;
  bool enabled;
  bool programClose;
  // An empty optional leaves the close check unlinked; a value is what the linked check returns on
  // each request.
  std::optional<TData> closeCheck;  // none: not linked
  // Whether the close is expected to go through, which decides the four checks below.
  bool accepted;
};

class CloseRequestTest : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseRequestTest, CloseIsRefusedOnlyWhileDisabledOrByTheCloseCheck) {
  const CloseCase& c = GetParam();
  // Dispatch stays on for the unit's life unless an accepted close turns it off.
  dispatch::ScopedSwitch on(true);
  {
    // The unit lives in an inner scope so it is destroyed before the queued messages are taken.
    TClassSimpleForm_24C8870 unit;
    THISimpleForm& window = unit.mainWindow();
    int onCloseCount = 0;
    window.onClose.link([&](const TData&) { ++onCloseCount; });
    // The cases show that a check returning 1 refuses a user close, while 0, a text or no check
    // lets it through.
    if (c.closeCheck) window.closeCheck.link([value = *c.closeCheck] { return value; });
    user::showWindow(window);
    window.doEnabled(TData(c.enabled ? 1 : 0));
    // A program close skips the close check but is still refused while the window is disabled.
    if (c.programClose)
      window.doClose(TData());
    else
      user::closeWindow(window);
    // An accepted close leaves the window closed and hidden, fires onClose once and turns dispatch
    // off; a refused one leaves all four as they were.
    EXPECT_EQ(window.closed(), c.accepted);
    EXPECT_EQ(window.native().shown(), !c.accepted);
    EXPECT_EQ(onCloseCount, c.accepted ? 1 : 0);
    EXPECT_EQ(dispatch::isOn(), !c.accepted);
  }
  takeQueuedMessages();
}

// The name generator gives each case its own name, so a failure names the close path it took.
INSTANTIATE_TEST_SUITE_P(Cases, CloseRequestTest, testing::Values(
    CloseCase{"UserCloseUnlinked", true, false, std::nullopt, true},
    CloseCase{"UserCloseCheckZero", true, false, TData(0), true},
    CloseCase{"UserCloseCheckText", true, false, TData("abc"), true},
    CloseCase{"UserCloseCheckOne", true, false, TData(1), false},
    CloseCase{"ProgramCloseSkipsTheCheck", true, true, TData(1), true},
    CloseCase{"UserCloseWhileDisabled", false, false, std::nullopt, false},
    CloseCase{"ProgramCloseWhileDisabled", false, true, std::nullopt, false}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
