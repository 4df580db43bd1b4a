/*
 * Drives the identification unit through its inputs and checks which of its six events fire, in
 * what order and with what values, and what its first data output reads afterwards. The fixture
 * links every event to one recorder, so each test compares a single list of Fired entries. The
 * tables cover replies, the results of opening a port, a reason chained to a failed open, the
 * cutting of long device words, and how sessions, picks and replies interact. In the reply cases,
 * a reply is accepted only when its first space-separated word is the maker name in upper, lower
 * or mixed case and a space follows it. Accepted replies fire onStatus then onFound; rejected ones
 * fire onNotFound then onStatus.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elements/Cp1251.h"
#include "identify/hiMultiElementEx_25386E0.h"

namespace {

// One fired event: its name, the kind of its value and the value as text.
struct Fired {
  std::string event;
  TData::Kind kind;
  std::string value;
  // The defaulted comparison lets EXPECT_EQ compare whole lists of firings field by field.
  bool operator==(const Fired&) const = default;
};

// Lets gtest print a mismatched firing as name(kind:value), with the kind as its number and the
// value quoted so bytes such as \r\n stay visible.
std::ostream& operator<<(std::ostream& out, const Fired& f) {
  return out << f.event << "(" << static_cast<int>(f.kind) << ":" << ::testing::PrintToString(f.value) << ")";
}

// Shorthand for a firing that carries text, the kind most expectations use; the empty-valued
// firings are spelled out in full.
Fired str(std::string event, std::string value) { return {std::move(event), TData::Kind::Str, std::move(value)}; }

// Built once, converting UTF-8 into the Windows-1251 bytes the unit emits, so comparisons are byte
// for byte.
const std::string& notFoundText() {
  static const std::string text = cp1251FromUtf8("На этом порту устройств не найдено.");
  return text;
}

// Rebuilds the status line the unit composes: the device label, the device word, three spaces, the
// version label, then the version; for ("D", "V") the line ends in "D   " + version label + "V".
std::string statusLine(const std::string& device, const std::string& version) {
  return cp1251FromUtf8("Устройство: ") + device + "   " + cp1251FromUtf8("Текущая версия ПО: ") + version;
}

// The unit with every event recorded in firing order.
class IdentificationUnit : public ::testing::Test {
 protected:
  // Links the six events by index, in the order the unit numbers them; each recorder also notes
  // the text of any value chained behind the fired one, which only the port selection test reads.
  IdentificationUnit() {
    const char* names[] = {"onSend", "onStatus", "onOpenPort", "onNotFound", "onFound", "onPickAccepted"};
    for (int k = 0; k < 6; ++k) {
      std::string name = names[k];
      unit.event(k).link([this, name](const TData& v) {
        fired.push_back({name, v.kind(), v.toStr()});
        if (v.next()) chainedSeen.push_back(v.next()->toStr());
      });
    }
  }
  // The unit's first data output: 1 after one accepted reply, 0 on a fresh unit or after a
  // rejection.
  int identified() { return unit.data(0)().toInt(); }

  // Events fire only while dispatch is on; declared before the unit, so it is in force for the
  // unit's whole lifetime.
  dispatch::ScopedSwitch on{true};
  TClassMultiElementEx_25386E0 unit;
  std::vector<Fired> fired;
  std::vector<std::string> chainedSeen;
};

struct ReplyCase {
  const char* name;
  std::string reply;
  std::vector<Fired> expected;
  int identifiedAfter;
};

// Each case is one reply fed to a fresh fixture. Words are split on every single space, so
// "TARVENMOLIX  D V" gives an empty device word and "D" as the version. Line breaks are not
// separators: CrLfStaysInVersion keeps "\r\n" in the version, and CrLfOnMakerWord makes the first
// word "TARVENMOLIX\r\n", which is rejected. A zero byte in the version is shown as '%'.
std::vector<ReplyCase> replyCases() {
  const std::string ok = "TARVENMOLIX";
  return {
      {"AllThreeWords", ok + " D V", {str("onStatus", statusLine("D", "V")), str("onFound", ok)}, 1},
      {"MixedCaseMaker", "TarvenMolix D V", {str("onStatus", statusLine("D", "V")), str("onFound", "TarvenMolix")}, 1},
      {"LowerCaseMaker", "tarvenmolix D V", {str("onStatus", statusLine("D", "V")), str("onFound", "tarvenmolix")}, 1},
      {"FurtherWordsIgnored", ok + " D V more words", {str("onStatus", statusLine("D", "V")), str("onFound", ok)}, 1},
      {"NoVersion", ok + " D", {str("onStatus", statusLine("D", "")), str("onFound", ok)}, 1},
      {"MakerAndSpaceOnly", ok + " ", {str("onStatus", statusLine("", "")), str("onFound", ok)}, 1},
      {"DoubleSpaceEmptiesDevice", ok + "  D V", {str("onStatus", statusLine("", "D")), str("onFound", ok)}, 1},
      {"CrLfStaysInVersion", ok + " D V\r\n", {str("onStatus", statusLine("D", "V\r\n")), str("onFound", ok)}, 1},
      {"NoSpaceAtAll", ok, {str("onNotFound", ok), str("onStatus", notFoundText())}, 0},
      {"EmptyText", "", {str("onNotFound", ""), str("onStatus", notFoundText())}, 0},
      {"LeadingSpace", " " + ok + " D V", {str("onNotFound", ""), str("onStatus", notFoundText())}, 0},
      {"CrLfOnMakerWord", ok + "\r\n D V", {str("onNotFound", ok + "\r\n"), str("onStatus", notFoundText())}, 0},
      {"MakerNotFirst", "D V " + ok, {str("onNotFound", "D"), str("onStatus", notFoundText())}, 0},
      {"MakerPrefixOnly", "TARVENMOLI D V", {str("onNotFound", "TARVENMOLI"), str("onStatus", notFoundText())}, 0},
      {"MakerWithSuffix", ok + "X D V", {str("onNotFound", ok + "X"), str("onStatus", notFoundText())}, 0},
      {"ZeroByteInVersion", ok + " D " + std::string("V\0", 2), {str("onStatus", statusLine("D", "V%")), str("onFound", ok)}, 1},
  };
}

class ReplyTable : public IdentificationUnit, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyTable, EventsInOrderAndIdentifiedAfter) {
  const ReplyCase& c = GetParam();
  unit.doReply(TData(c.reply));
  EXPECT_EQ(fired, c.expected);
  EXPECT_EQ(identified(), c.identifiedAfter);
}

// The case name becomes the test name, so each must be a unique identifier.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyTable, ::testing::ValuesIn(replyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An integer fed to the reply input is judged as its decimal text, so 42 is rejected with "42" as
// the offending first word.
TEST_F(IdentificationUnit, ReplyGivenAsIntegerIsJudgedAsItsDecimalText) {
  unit.work(2)(TData(42));
  EXPECT_EQ(fired, (std::vector<Fired>{str("onNotFound", "42"), str("onStatus", notFoundText())}));
}

struct OpenResultCase {
  const char* name;
  TData value;
  // True when the open result should make the unit ask the device with "VERS"; false when it
  // counts as a failed open.
  bool sendsRequest;
};

class OpenResultTable : public IdentificationUnit, public ::testing::WithParamInterface<OpenResultCase> {};

// Only integer 0 and the text "0" count as a failed open; "00", 0.0 and the empty value all lead
// to the request. Neither outcome sets identified.
TEST_P(OpenResultTable, RequestOrNotFoundByKind) {
  unit.work(0)(GetParam().value);
  if (GetParam().sendsRequest) {
    EXPECT_EQ(fired, (std::vector<Fired>{str("onSend", "VERS")}));
  } else {
    EXPECT_EQ(fired, (std::vector<Fired>{{"onNotFound", TData::Kind::Empty, ""}, str("onStatus", notFoundText())}));
  }
  EXPECT_EQ(identified(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    OpenResults, OpenResultTable,
    ::testing::Values(OpenResultCase{"IntegerZero", TData(0), false}, OpenResultCase{"TextZero", TData("0"), false},
                      OpenResultCase{"PortNumber", TData(7), true}, OpenResultCase{"Empty", TData(), true},
                      OpenResultCase{"TextZeroZero", TData("00"), true}, OpenResultCase{"TextOther", TData("COM3"), true},
                      OpenResultCase{"RealZero", TData(0.0), true}),
    [](const auto& info) { return std::string(info.param.name); });

// A 0 standing first would mean a failed open; chained behind a port number it is ignored, and the
// request goes out.
TEST_F(IdentificationUnit, OnlyTheFirstValueOfAChainTakesPart) {
  TData value(7);
  value.chain(TData(0));
  unit.doIdentify(value);
  EXPECT_EQ(fired, (std::vector<Fired>{str("onSend", "VERS")}));
}

// A failed open with a non-empty text chained behind it shows that text as the status. An empty
// text or an integer falls back to the not-found text, and a successful open ignores the chain. In
// each failed case onNotFound fires with the empty value.
TEST_F(IdentificationUnit, AFailedOpenThatSaysWhyShowsItsTextInPlaceOfTheNotFoundText) {
  const std::string why = cp1251FromUtf8("Нет доступа к /dev/ttyUSB0: нужна группа dialout.");
  struct Case {
    TData result;
    TData chained;
    std::vector<Fired> expected;
  };
  const Fired notFound{"onNotFound", TData::Kind::Empty, ""};
  const Case cases[] = {
      {TData(0), TData(why), {notFound, str("onStatus", why)}},
      {TData("0"), TData(why), {notFound, str("onStatus", why)}},
      // Nothing to say: the not-found text as for any failed open.
      {TData(0), TData(""), {notFound, str("onStatus", notFoundText())}},
      {TData(0), TData(13), {notFound, str("onStatus", notFoundText())}},
      {TData(3), TData(why), {str("onSend", "VERS")}},
  };
  for (const Case& c : cases) {
    // One fixture serves every case, so earlier firings are cleared before each.
    fired.clear();
    TData value = c.result;
    value.chain(c.chained);
    unit.doIdentify(value);
    EXPECT_EQ(fired, c.expected) << c.result.toStr() << " + " << c.chained.toStr();
  }
}

// Each "%2" in the device word is replaced by the version: "A%2B" with version "V1" shows as
// "AV1B".
TEST_F(IdentificationUnit, PercentTwoInsideTheDeviceWordTakesTheVersionToo) {
  unit.doReply(TData("TARVENMOLIX A%2B V1"));
  ASSERT_FALSE(fired.empty());
  EXPECT_EQ(fired[0], str("onStatus", statusLine("AV1B", "V1")));
}

// A device chooses the words: a long one is shown cut, and every "%2" of the designation brings in
// only the cut version, so a hostile reply of a few kilobytes cannot make a status line of
// megabytes.
TEST_F(IdentificationUnit, DeviceWordsAreShownCutToTheLongestShownWord) {
  // The longest word the status line shows, all 'V'; it serves both as an input version and as the
  // expected cut version.
  const std::string cutVersion(kLongestShownWord, 'V');
  std::string manyPercentTwos;
  std::string eachReplaced;
  for (int i = 0; i < 2000; ++i) manyPercentTwos += "%2";
  // The designation of 2000 "%2" pairs is first cut to kLongestShownWord bytes, leaving
  // kLongestShownWord / 2 pairs for an even length; each pair then becomes the cut version.
  for (std::size_t i = 0; i < kLongestShownWord / 2; ++i) eachReplaced += cutVersion;
  struct Case {
    std::string designation, version;
    std::string shownDesignation, shownVersion;
  };
  const Case cases[] = {
      {std::string(kLongestShownWord, 'D'), cutVersion, std::string(kLongestShownWord, 'D'), cutVersion},
      {std::string(kLongestShownWord + 1, 'D'), cutVersion + "V", std::string(kLongestShownWord, 'D'), cutVersion},
      {manyPercentTwos, std::string(30000, 'V'), eachReplaced, cutVersion},
  };
  for (const Case& c : cases) {
    fired.clear();
    unit.doReply(TData("TARVENMOLIX " + c.designation + " " + c.version));
    ASSERT_EQ(fired.size(), 2u);
    // The whole status line must stay within 4096 bytes, even for the designation made of 2000
    // "%2" pairs.
    ASSERT_LE(fired[0].value.size(), 4096u) << "designation of " << c.designation.size() << " bytes";
    EXPECT_EQ(fired[0], str("onStatus", statusLine(c.shownDesignation, c.shownVersion)));
    EXPECT_EQ(fired[1], str("onFound", "TARVENMOLIX"));
  }
}

// Each accepted reply flips identified rather than setting it: 1 after the first, 0 after the
// second. A rejected reply then leaves it at 0.
TEST_F(IdentificationUnit, SecondAcceptedReplyTurnsIdentifiedBackToZero) {
  unit.doReply(TData("TARVENMOLIX D V"));
  EXPECT_EQ(identified(), 1);
  unit.doReply(TData("TARVENMOLIX D V"));
  EXPECT_EQ(identified(), 0);
  unit.doReply(TData("nothing here"));
  EXPECT_EQ(identified(), 0);
}

// After identification, the port selection input fires only onOpenPort, passing the value and its
// chained 12 on unchanged, and leaves identified at 1. An empty value is passed on as empty.
TEST_F(IdentificationUnit, SelectPortPassesTheValueUntouchedAndNothingElse) {
  unit.doReply(TData("TARVENMOLIX D V"));
  fired.clear();
  TData port("COM3");
  port.chain(TData(12));
  unit.work(1)(port);
  EXPECT_EQ(fired, (std::vector<Fired>{str("onOpenPort", "COM3")}));
  EXPECT_EQ(chainedSeen, (std::vector<std::string>{"12"}));
  unit.doSelectPort(TData());
  EXPECT_EQ(fired.back(), (Fired{"onOpenPort", TData::Kind::Empty, ""}));
  EXPECT_EQ(identified(), 1);
}

// The inner switch overrides the fixture's for this scope; with dispatch off, neither a reply nor
// a failed open fires anything.
TEST_F(IdentificationUnit, NothingFiresWhileDispatchIsOff) {
  dispatch::ScopedSwitch off(false);
  unit.doReply(TData("TARVENMOLIX D V"));
  unit.doIdentify(TData(0));
  EXPECT_TRUE(fired.empty());
}

// A value with a session number chained behind it, as the serial port element raises them.
TData inSession(TData value, int session) {
  // Takes the value by copy, so the caller's value gets no chain.
  value.chain(TData(session));
  return value;
}

// The user's picks against the device's replies, each open a session of its own: a pick counts
// only while no device has been identified, and a reply from an open that a pick has left, or from
// an earlier open, is judged by nobody.
struct SessionStep {
  // Opened feeds a successful open of the session, Reply feeds a good reply tagged with the
  // session, Pick feeds the user's pick, and PortGone feeds the forget-device input.
  enum Kind { Opened, Reply, Pick, PortGone } kind;
  int session = 0;  // of the open or the reply
};

struct SessionCase {
  const char* name;
  std::vector<SessionStep> steps;
  std::vector<std::string> eventsAfterFirstOpen;  // names, in firing order
  int identifiedAfter;
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

class IdentificationSessions : public IdentificationUnit, public testing::WithParamInterface<SessionCase> {};

TEST_P(IdentificationSessions, APickAndTheAcceptedReplyExcludeEachOther) {
  const std::string good = "TARVENMOLIX D V";
  bool opened = false;
  for (const SessionStep& step : GetParam().steps) {
    switch (step.kind) {
      case SessionStep::Opened:
        unit.doIdentify(inSession(TData(1), step.session));
        // Only the first open clears, so the onSend of any later open stays in the list.
        if (!opened) fired.clear();
        opened = true;
        break;
      case SessionStep::Reply: unit.doReply(inSession(TData(good), step.session)); break;
      case SessionStep::Pick: unit.doPickPort(TData("COM2")); break;
      case SessionStep::PortGone: unit.doForgetDevice(TData()); break;
    }
  }
  std::vector<std::string> names;
  // Only event names are compared here; the values are covered by the other tables.
  for (const Fired& f : fired) names.push_back(f.event);
  EXPECT_EQ(names, GetParam().eventsAfterFirstOpen);
  EXPECT_EQ(identified(), GetParam().identifiedAfter);
}

using Step = SessionStep;
// In PickThenLateReply, a pick is accepted while nothing is identified, and the reply of the
// session it left is then ignored. In ReplyFromAnEarlierOpen, a session-1 reply arriving after
// open 2 is ignored. In PortGoneAfterIdentification, forgetting the device turns identified back
// to 0, a late session-1 reply is ignored, and a pick is accepted again.
INSTANTIATE_TEST_SUITE_P(
    Steps, IdentificationSessions,
    testing::Values(
        SessionCase{"ReplyThenPick", {{Step::Opened, 1}, {Step::Reply, 1}, {Step::Pick}}, {"onStatus", "onFound"}, 1},
        SessionCase{"PickThenLateReply", {{Step::Opened, 1}, {Step::Pick}, {Step::Reply, 1}}, {"onPickAccepted"}, 0},
        SessionCase{"ReplyFromAnEarlierOpen", {{Step::Opened, 1}, {Step::Opened, 2}, {Step::Reply, 1}}, {"onSend"}, 0},
        SessionCase{"ReplyToTheOpenAfterAPick",
                    {{Step::Opened, 1}, {Step::Pick}, {Step::Opened, 2}, {Step::Reply, 2}},
                    {"onPickAccepted", "onSend", "onStatus", "onFound"},
                    1},
        SessionCase{"PortGoneAfterIdentification",
                    {{Step::Opened, 1}, {Step::Reply, 1}, {Step::PortGone}, {Step::Reply, 1}, {Step::Pick}},
                    {"onStatus", "onFound", "onPickAccepted"},
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
