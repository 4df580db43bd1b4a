/*
 * Drives a DeviceSimulator from a ToolSide, the tool's end, over a pseudo terminal or a socket
 * pair, then checks what the tool receives and the DeviceReport the simulator keeps. Most tests
 * build DeviceSettings, start the simulator, send "VERS", then send pages of a seeded random
 * image, then "PUSK", and compare the replies with checksums they compute themselves. Replies and
 * report entries appear asynchronously, so tests call the simulator's waitFor… or waitUntil before
 * reading report(). Parameterised tables cover upload scenarios, identification replies, request
 * matching, first-page bytes and the run command. Plain tests cover the full image and shutdown.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ToolSide.h"
#include "tools/Crc16Modbus.h"
#include "tools/DeviceSimulator.h"
#include "tools/PseudoTerminal.h"
#include "tools/Sha256.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Generous limits: they only stop a broken test from hanging, nothing is timed by them.
constexpr auto kReplyLimit = 5s;
// How long a test waits to be sure that nothing comes.
constexpr auto kQuiet = 250ms;

// One byte's time on the line. Multiplying before dividing keeps the nanosecond count exact up to
// truncation: for example, 10 bits at 115200 bit/s gives 86'805 ns.
const Clock::duration kByteTime = std::chrono::nanoseconds(1'000'000'000LL * kLineBitsPerByte / kLineBitsPerSecond);

// Fills pages × kPageSize bytes with the low byte of each mt19937 output, so a given seed always
// yields the same image; pages = 0 gives an empty image.
Bytes testImage(std::size_t pages, unsigned seed = 1) {
  std::mt19937 random(seed);
  Bytes image(pages * kPageSize);
  for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
  return image;
}

// Views page index of the image without copying it; subspan requires index to be below the image's
// page count.
std::span<const std::uint8_t> page(const Bytes& image, std::size_t index) {
  return std::span(image).subspan(index * kPageSize, kPageSize);
}

// The two raw bytes of crc, high byte first unless lowFirst: 0x40BF gives \x40\xBF, or \xBF\x40
// with lowFirst.
std::string checksumBytes(std::uint16_t crc, bool lowFirst = false) {
  const char high = static_cast<char>(crc >> 8);
  const char low = static_cast<char>(crc & 0xFF);
  return lowFirst ? std::string{low, high} : std::string{high, low};
}

std::string asText(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// What the device answers to "VERS" under these settings: maker word, designation and version
// joined by single spaces, with no terminator.
std::string identificationReply(const DeviceSettings& s) { return s.makerWord + " " + s.designation + " " + s.version; }

// One simulator on one pseudo terminal, with the tool's end open.
class Rig {
 public:
  // Members are initialised in declaration order: pty exists before the simulator is built on it,
  // then the tool opens its slave path. The simulator is started before any test traffic.
  explicit Rig(DeviceSettings settings) : simulator(pty, std::move(settings)), tool(pty.slavePath()) { simulator.start(); }

  // "VERS", and the reply read in full.
  void identify() {
    // The reply has no terminator, so exactly its expected length is read; a failing ASSERT here
    // returns only from this helper.
    tool.send("VERS");
    ASSERT_EQ(tool.receive(identificationReply(simulator.settings()).size(), kReplyLimit),
              identificationReply(simulator.settings()));
  }

  // Destruction runs in reverse of this order: tool first, then simulator, then terminal.
  PseudoTerminal pty;
  DeviceSimulator simulator;
  ToolSide tool;
};

// ---- the upload, scenario by scenario ----

struct Observed {
  std::vector<std::string> replies;               // to each page sent
  std::vector<Clock::duration> pageToReply;       // from writing the page to its whole reply
  // Set only in hang-up rows, from the tool waiting to see the line go away.
  bool toolSawHangUp = false;
  // A snapshot taken only after all expected acknowledgements have been recorded.
  DeviceReport report;
};

// One row of the upload table. configure tweaks the default settings, pagesSent pages go out, and
// the remaining fields give what the report must show afterwards.
struct UploadCase {
  const char* name;
  std::function<void(DeviceSettings&)> configure;
  std::size_t pagesSent;
  // The reply expected to page p, given the right running checksum after it; empty for none.
  std::function<std::string(std::size_t page, std::uint16_t crc)> expectedReply;
  // Number of acknowledgements the report must hold. final, pusk and hungUp are the expected
  // finalAckSent, puskReceived and hungUp flags.
  std::size_t acks;
  bool final;
  bool pusk;
  bool hungUp = false;
  // Extra timing or write-splitting checks, run last on what was observed.
  std::function<void(const Observed&)> alsoCheck = {};
};

// Device page count for most rows, so page index 3 is the last.
constexpr std::size_t kPages = 4;

// A page ack is the two checksum bytes, high byte first. The last page adds "FZ", so with kPages =
// 4, pages 0–2 get 2 bytes and page 3 gets 4.
std::string normalReply(std::size_t page, std::uint16_t crc) {
  return checksumBytes(crc) + (page + 1 == kPages ? "FZ" : "");
}

// Lets gtest print a row by its name instead of its raw fields in failure messages.
void PrintTo(const UploadCase& c, std::ostream* out) { *out << c.name; }
std::string printCaseName(const testing::TestParamInfo<UploadCase>& info) { return info.param.name; }

class UploadScenarioTest : public testing::TestWithParam<UploadCase> {};

TEST_P(UploadScenarioTest, DeviceAnswersAsConfigured) {
  const UploadCase& c = GetParam();
  DeviceSettings settings;
  settings.pageCount = kPages;
  // Runs after pageCount is set, so a row could override it.
  c.configure(settings);
  Rig rig(settings);
  // The upload starts only after one answered "VERS"; the report must later show exactly one
  // identification reply.
  rig.identify();

  const Bytes image = testImage(c.pagesSent);
  Observed seen;
  // The expected checksum runs across the whole image: each page continues from the previous
  // page's value, not from the start value.
  std::uint16_t crc = devicesim::kCrcStart;
  for (std::size_t p = 0; p < c.pagesSent; ++p) {
    crc = devicesim::crc16Modbus(page(image, p), crc);
    // Computed before sending, so the read below knows how many bytes to wait for.
    const std::string expected = c.expectedReply(p, crc);
    const Clock::time_point sentAt = Clock::now();
    rig.tool.send(page(image, p));
    // With no reply expected, asking for one byte within kQuiet must yield nothing. Otherwise the
    // exact expected length is read, giving up at kReplyLimit.
    seen.replies.push_back(expected.empty() ? rig.tool.receive(1, kQuiet) : rig.tool.receive(expected.size(), kReplyLimit));
    seen.pageToReply.push_back(Clock::now() - sentAt);
    EXPECT_EQ(seen.replies.back(), expected) << "page " << p;
    // A final acknowledgement is answered with the run command, as the tool would do.
    if (expected.ends_with("FZ")) rig.tool.send("PUSK");
  }
  // The tool must see the hang-up, and the simulator must finish, before the report is read.
  if (c.hungUp) {
    seen.toolSawHangUp = rig.tool.waitForHangUp(kReplyLimit);
    ASSERT_TRUE(rig.simulator.waitForFinished(kReplyLimit));
  }
  if (c.pusk) {
    ASSERT_TRUE(rig.simulator.waitForPusk(kReplyLimit));
  }
  // A write shows in the report once it has returned, which may be after the tool read it.
  ASSERT_TRUE(rig.simulator.waitForAcks(c.acks, kReplyLimit));
  seen.report = rig.simulator.report();

  const DeviceReport& r = seen.report;
  // Even in rows where the device goes silent or hangs up, every byte sent is kept in the image,
  // and the checksum field equals the running value.
  EXPECT_EQ(r.image, image);
  EXPECT_EQ(r.checksum, crc);
  EXPECT_EQ(r.pagesReceived(), c.pagesSent);
  EXPECT_EQ(r.pagesAcknowledged(), c.acks);
  EXPECT_EQ(r.finalAckSent, c.final);
  EXPECT_EQ(r.puskReceived, c.pusk);
  EXPECT_EQ(r.hungUp, c.hungUp);
  // A hang-up also closes the line; in the other rows the line stays open.
  EXPECT_EQ(r.lineClosed, c.hungUp);
  EXPECT_EQ(seen.toolSawHangUp, c.hungUp);
  EXPECT_EQ(r.identificationReplies, 1U);
  // Acknowledgements are numbered by page from 0 without gaps, and each holds exactly the bytes
  // the tool read for that page.
  for (std::size_t i = 0; i < r.acks.size(); ++i) {
    EXPECT_EQ(r.acks[i].page, i);
    EXPECT_EQ(asText(r.acks[i].bytes), seen.replies[i]) << "the report shows what the tool got";
  }
  if (c.alsoCheck) c.alsoCheck(seen);
}

// Rows are name, configure, pagesSent, expectedReply, acks, final, pusk, then the optional hungUp
// and alsoCheck. A wrong checksum flips every bit of one reply (crc ^ 0xFFFF), while later pages
// still carry the right running value. SilentFromPage2 acknowledges only pages 0 and 1. NoFinalAck
// sends one page beyond pageCount, which is received but not answered. HangUpAtPage2 answers pages
// 0 and 1 and hangs up on page 2.
const UploadCase kUploadCases[] = {
    {"AllPagesThenFinal", [](DeviceSettings&) {}, kPages, normalReply, kPages, true, true},
    {"WrongChecksumAtPage1", [](DeviceSettings& s) { s.wrongChecksumAtPage = 1; }, kPages,
     [](std::size_t p, std::uint16_t crc) { return p == 1 ? checksumBytes(crc ^ 0xFFFF) : normalReply(p, crc); },
     kPages, true, true},
    {"WrongChecksumOnTheFinalPage", [](DeviceSettings& s) { s.wrongChecksumAtPage = kPages - 1; }, kPages,
     [](std::size_t p, std::uint16_t crc) { return p + 1 == kPages ? checksumBytes(crc ^ 0xFFFF) + "FZ" : normalReply(p, crc); },
     kPages, true, true},
    {"SilentFromPage2", [](DeviceSettings& s) { s.silentFromPage = 2; }, kPages,
     [](std::size_t p, std::uint16_t crc) { return p >= 2 ? std::string() : normalReply(p, crc); }, 2, false, false},
    {"LowByteFirst", [](DeviceSettings& s) { s.lowByteFirst = true; }, kPages,
     [](std::size_t p, std::uint16_t crc) { return checksumBytes(crc, true) + (p + 1 == kPages ? "FZ" : ""); },
     kPages, true, true},
    {"FinalAckAfterPage1", [](DeviceSettings& s) { s.finalAckAfterPage = 1; }, 2,
     [](std::size_t p, std::uint16_t crc) { return checksumBytes(crc) + (p == 1 ? "FZ" : ""); }, 2, true, true},
    {"NoFinalAckAndNoRoomPastTheLastPage", [](DeviceSettings& s) { s.noFinalAck = true; }, kPages + 1,
     [](std::size_t p, std::uint16_t crc) { return p < kPages ? checksumBytes(crc) : std::string(); }, kPages, false,
     false},
    {"HangUpAtPage2", [](DeviceSettings& s) { s.hangUpAtPage = 2; }, 3,
     [](std::size_t p, std::uint16_t crc) { return p < 2 ? checksumBytes(crc) : std::string(); }, 2, false, false, true},
    {"AckSplitIntoSingleBytes", [](DeviceSettings& s) { s.ackByteGap = 40ms; }, kPages, normalReply, kPages, true, true,
     false,
     [](const Observed& seen) {
       // Every acknowledgement went out one byte per write, the gap between them kept.
       std::size_t writes = 0;
       // Counts the single-byte writes expected: with acks of 2, 2, 2 and 4 bytes, that is 10.
       for (const auto& ack : seen.report.acks) writes += ack.bytes.size();
       const auto& sent = seen.report.sent;
       ASSERT_EQ(sent.size(), 1 + writes);  // the identification reply, then the single bytes
       // Index 0 holds the identification reply, so the acknowledgement bytes start at index 1.
       std::size_t next = 1;
       for (const auto& ack : seen.report.acks) {
         for (std::size_t k = 0; k < ack.bytes.size(); ++k, ++next) {
           EXPECT_EQ(sent[next].bytes, Bytes{ack.bytes[k]});
           if (k > 0) {
             // The gap is measured between the simulator's recorded write times, not on the tool's
             // side.
             EXPECT_GE(sent[next].at - sent[next - 1].at, 40ms);
           }
         }
       }
     }},
    {"AckCutInTwo", [](DeviceSettings& s) { s.ackCutGap = 30ms; }, kPages, normalReply, kPages, true, true, false,
     [](const Observed& seen) {
       // A page acknowledgement after its first byte, the final one after its checksum, the pause
       // kept between the two writes.
       const auto& sent = seen.report.sent;
       // Each acknowledgement is exactly two writes after the identification reply, so ack i sits
       // at 1 + 2i and 2 + 2i; for example, ack 3 sits at 7 and 8.
       ASSERT_EQ(sent.size(), 1 + 2 * seen.report.acks.size());
       for (std::size_t i = 0; i < seen.report.acks.size(); ++i) {
         const Bytes& ack = seen.report.acks[i].bytes;
         // A page ack splits after its first of two bytes. A final ack splits after its two
         // checksum bytes, leaving "FZ" for the second write.
         const std::size_t cut = seen.report.acks[i].final ? 2 : 1;
         EXPECT_EQ(sent[1 + 2 * i].bytes, Bytes(ack.begin(), ack.begin() + cut)) << "ack " << i;
         EXPECT_EQ(sent[2 + 2 * i].bytes, Bytes(ack.begin() + cut, ack.end())) << "ack " << i;
         EXPECT_GE(sent[2 + 2 * i].at - sent[1 + 2 * i].at, 30ms);
       }
     }},
    {"ExtraDelayBeforeEachAck", [](DeviceSettings& s) { s.ackDelay = 150ms; }, kPages, normalReply, kPages, true, true,
     false,
     [](const Observed& seen) {
       // Timed from the tool's write, so this is only a lower bound that includes transfer time.
       for (const auto elapsed : seen.pageToReply) EXPECT_GE(elapsed, 150ms);
     }},
    {"PacedAtTheLineRate", [](DeviceSettings& s) { s.paceAtLineRate = true; }, kPages, normalReply, kPages, true, true,
     false,
     [](const Observed& seen) {
       // A page in one write still takes 256 byte times to go in and its reply 2 (or 4) to come out.
       for (std::size_t p = 0; p < seen.pageToReply.size(); ++p) {
         // A lower bound in byte times: the last page's 4-byte reply needs at least 260 ×
         // kByteTime, the other pages 258.
         EXPECT_GE(seen.pageToReply[p], (256 + seen.replies[p].size()) * kByteTime) << "page " << p;
       }
     }},
    {"RepliesPassedOnAtAdapterTicks", [](DeviceSettings& s) { s.deliveryTick = 1ms; }, kPages, normalReply, kPages,
     true, true, false,
     [](const Observed& seen) {
       // Unpaced otherwise, each reply still takes its own bytes' line time before it is passed on;
       // the tool gets the same bytes (checked above), however the ticks cut them.
       for (std::size_t p = 0; p < seen.pageToReply.size(); ++p) {
         // Only the reply's own bytes count here, for example 2 × kByteTime for a page ack.
         EXPECT_GE(seen.pageToReply[p], seen.replies[p].size() * kByteTime) << "page " << p;
       }
     }},
};

// Each row becomes its own test, named after the row.
INSTANTIATE_TEST_SUITE_P(Scenarios, UploadScenarioTest, testing::ValuesIn(kUploadCases), printCaseName);

// ---- identification ----

struct IdentificationCase {
  const char* name;
  std::function<void(DeviceSettings&)> configure;
  std::string expected;  // everything the tool gets after one "VERS"
  std::function<void(const DeviceReport&)> alsoCheck = {};
};

void PrintTo(const IdentificationCase& c, std::ostream* out) { *out << c.name; }
std::string printIdentificationName(const testing::TestParamInfo<IdentificationCase>& info) { return info.param.name; }

class IdentificationTest : public testing::TestWithParam<IdentificationCase> {};

TEST_P(IdentificationTest, ReplyToVers) {
  const IdentificationCase& c = GetParam();
  DeviceSettings settings;
  // Designation and version are fixed, so the table's expected strings can be written out in full.
  settings.designation = "D-7";
  settings.version = "2.0b";
  c.configure(settings);
  Rig rig(settings);
  // Sent directly rather than through identify(), because some rows expect no reply or extra
  // bytes.
  rig.tool.send("VERS");
  // An empty expectation means no byte may arrive within kQuiet.
  const std::string got = c.expected.empty() ? rig.tool.receive(1, kQuiet) : rig.tool.receive(c.expected.size(), kReplyLimit);
  EXPECT_EQ(got, c.expected);
  // Waits until the recorded writes add up to what the tool got, so the report read next includes
  // every write. With no answer, 0 bytes matches at once.
  ASSERT_TRUE(rig.simulator.waitUntil(
      [&](const DeviceReport& r) {
        std::size_t bytes = 0;
        for (const auto& write : r.sent) bytes += write.bytes.size();
        return bytes == got.size();
      },
      kReplyLimit));
  const DeviceReport r = rig.simulator.report();
  // The request is counted even when the settings suppress the answer.
  EXPECT_EQ(r.identificationRequests, 1U);
  EXPECT_TRUE(r.image.empty());
  if (c.alsoCheck) c.alsoCheck(r);
}

// Every reply starts with the default maker word unless a row changes it. Rows differ in that
// word, in whether an answer goes out, and in how it is cut into writes.
const IdentificationCase kIdentificationCases[] = {
    {"MakerWordDesignationVersion", [](DeviceSettings&) {}, "TARVENMOLIX D-7 2.0b",
     [](const DeviceReport& r) { EXPECT_EQ(r.identificationReplies, 1U); }},
    {"WrongMakerWord", [](DeviceSettings& s) { s.makerWord = "TARVENMOLYX"; }, "TARVENMOLYX D-7 2.0b"},
    {"NoAnswer", [](DeviceSettings& s) { s.noAnswerToVers = true; }, "",
     [](const DeviceReport& r) {
       EXPECT_EQ(r.identificationReplies, 0U);
       // With no answer, nothing at all is written.
       EXPECT_TRUE(r.sent.empty());
     }},
    {"InTwoChunks",
     [](DeviceSettings& s) {
       // Cuts the reply after its sixth byte and writes the second part at least 150 ms later.
       s.identificationChunkGap = 150ms;
       s.identificationSplitAt = 6;
     },
     "TARVENMOLIX D-7 2.0b",
     [](const DeviceReport& r) {
       ASSERT_EQ(r.sent.size(), 2U);
       EXPECT_EQ(asText(r.sent[0].bytes), "TARVEN");
       EXPECT_EQ(asText(r.sent[1].bytes), "MOLIX D-7 2.0b");
       EXPECT_GE(r.sent[1].at - r.sent[0].at, 150ms);
     }},
    {"SplitPastTheEndIsOneChunk",
     [](DeviceSettings& s) {
       s.identificationChunkGap = 10ms;
       // A split point past the reply's 20 bytes leaves the reply in one write.
       s.identificationSplitAt = 500;
     },
     "TARVENMOLIX D-7 2.0b", [](const DeviceReport& r) { EXPECT_EQ(r.sent.size(), 1U); }},
    {"GarbageAfterIdentification",
     [](DeviceSettings& s) {
       // Built with an explicit length because the string holds a NUL; the literal alone would
       // stop after two bytes.
       s.garbageAfterIdentification = std::string("\r\n\0\xFF", 4);
       s.garbageDelay = 100ms;
     },
     std::string("TARVENMOLIX D-7 2.0b\r\n\0\xFF", 24),
     [](const DeviceReport& r) {
       // The reply and the trailing bytes arrive as two writes, at least garbageDelay apart.
       ASSERT_EQ(r.sent.size(), 2U);
       EXPECT_EQ(asText(r.sent[1].bytes), std::string("\r\n\0\xFF", 4));
       EXPECT_GE(r.sent[1].at - r.sent[0].at, 100ms);
     }},
};

INSTANTIATE_TEST_SUITE_P(Replies, IdentificationTest, testing::ValuesIn(kIdentificationCases), printIdentificationName);

// ---- what arrives before the request ----

struct RequestInputCase {
  const char* name;
  std::vector<std::string> writes;  // each its own write, with a pause between them
  // Whether the device must answer exactly once.
  bool answered;
};

void PrintTo(const RequestInputCase& c, std::ostream* out) { *out << c.name; }
std::string printRequestInputName(const testing::TestParamInfo<RequestInputCase>& info) { return info.param.name; }

class RequestInputTest : public testing::TestWithParam<RequestInputCase> {};

TEST_P(RequestInputTest, OnlyVersIsAnswered) {
  const RequestInputCase& c = GetParam();
  Rig rig(DeviceSettings{});
  std::string all;
  for (const std::string& write : c.writes) {
    rig.tool.send(write);
    all += write;
    std::this_thread::sleep_for(20ms);  // lets the device take each write on its own, most of the time
  }
  const std::string reply = identificationReply(rig.simulator.settings());
  // When answered, the whole reply must arrive within kReplyLimit; otherwise no byte may arrive
  // within kQuiet.
  EXPECT_EQ(rig.tool.receive(c.answered ? reply.size() : 1, c.answered ? kReplyLimit : kQuiet), c.answered ? reply : "");
  // Waits until every sent byte has been recorded as received, so the report covers all of them.
  ASSERT_TRUE(rig.simulator.waitUntil([&](const DeviceReport& r) { return r.received.size() == all.size(); }, kReplyLimit));
  const DeviceReport r = rig.simulator.report();
  EXPECT_EQ(asText(r.received), all);
  EXPECT_EQ(r.identificationRequests, c.answered ? 1U : 0U);
  EXPECT_TRUE(r.image.empty()) << "nothing before the request is page data";
  // Unmatched input does not end the simulator.
  EXPECT_FALSE(r.finished);
}

// The request is matched across writes and after leading bytes, and a repeated V or an abandoned
// "VER" restarts the match. A wrong or lower-case letter, or a foreign byte inside, does not
// complete it.
const RequestInputCase kRequestInputCases[] = {
    {"Plain", {"VERS"}, true},
    {"AfterGarbage", {std::string("\0\xFFxyz\r\nVER", 10), "VERS"}, true},
    {"SplitAcrossWrites", {"V", "E", "R", "S"}, true},
    {"RepeatedFirstLetter", {"VVERS"}, true},
    {"PartialOnly", {"VER"}, false},
    {"WrongLastLetter", {"VERX"}, false},
    {"LowerCase", {"vers"}, false},
    {"BrokenUp", {"VE", "xRS"}, false},
    {"LongGarbage", {std::string(5000, '\xAA')}, false},
};

INSTANTIATE_TEST_SUITE_P(Inputs, RequestInputTest, testing::ValuesIn(kRequestInputCases), printRequestInputName);

// ---- between the answer and the first page ----

// After an answer, a "VERS" as the first bytes is a new request; anything else begins page 0.
struct FirstPageCase {
  const char* name;
  std::string start;  // the first bytes of page 0 as the tool sends them
};

void PrintTo(const FirstPageCase& c, std::ostream* out) { *out << c.name; }
std::string printFirstPageName(const testing::TestParamInfo<FirstPageCase>& info) { return info.param.name; }

class FirstPageTest : public testing::TestWithParam<FirstPageCase> {};

TEST_P(FirstPageTest, BytesThatBeginLikeVersArePageData) {
  Rig rig(DeviceSettings{});
  rig.identify();
  Bytes image = testImage(1);
  // Overwrites the page's first bytes with the row's start; for example, "VERq" makes bytes 0–3 V,
  // E, R and q.
  std::copy(GetParam().start.begin(), GetParam().start.end(), image.begin());
  // With one byte per write, the device sees each prefix of "VERS" on its own before the rest
  // arrives.
  rig.tool.sendOneBytePerWrite(image);
  // A two-byte checksum over the whole page shows that every byte, the start included, was taken
  // as page data.
  EXPECT_EQ(rig.tool.receive(2, kReplyLimit), checksumBytes(devicesim::crc16Modbus(image)));
  const DeviceReport r = rig.simulator.report();
  EXPECT_EQ(r.image, image);
  // No second request was counted.
  EXPECT_EQ(r.identificationRequests, 1U);
}

// "VV" carries "VERS" from byte 1 onward, which is still page data because it is not at the start.
const FirstPageCase kFirstPageCases[] = {{"V", "Vq"}, {"VE", "VEq"}, {"VER", "VERq"}, {"VV", "VVERS"}, {"Other", "q"}};

INSTANTIATE_TEST_SUITE_P(Starts, FirstPageTest, testing::ValuesIn(kFirstPageCases), printFirstPageName);

TEST(DeviceSimulatorTest, RepeatedRequestBeforeThePagesIsAnsweredAgain) {
  DeviceSettings settings;
  // Two pages, so the second page's reply is final and ends in "FZ".
  settings.pageCount = 2;
  Rig rig(settings);
  rig.identify();
  rig.identify();  // the tool's user picked the port again
  const Bytes image = testImage(2);
  rig.tool.send(page(image, 0));
  EXPECT_EQ(rig.tool.receive(2, kReplyLimit), checksumBytes(devicesim::crc16Modbus(page(image, 0))));
  // Once pages have begun, "VERS" is only data.
  Bytes second(page(image, 1).begin(), page(image, 1).end());
  // Copies the four letters without the literal's terminating NUL.
  std::copy_n("VERS", 4, second.begin());
  rig.tool.send(second);
  // The final reply's checksum runs over both pages as sent, the altered second page included.
  const Bytes both = [&] {
    Bytes b(page(image, 0).begin(), page(image, 0).end());
    b.insert(b.end(), second.begin(), second.end());
    return b;
  }();
  EXPECT_EQ(rig.tool.receive(4, kReplyLimit), checksumBytes(devicesim::crc16Modbus(both)) + "FZ");
  const DeviceReport r = rig.simulator.report();
  // Both requests before the pages were answered; the "VERS" inside page 1 was not counted.
  EXPECT_EQ(r.identificationRequests, 2U);
  EXPECT_EQ(r.identificationReplies, 2U);
  EXPECT_EQ(r.image, both);
}

// ---- the run command ----

struct RunCommandCase {
  const char* name;
  std::vector<std::string> writes;
  bool pusk;
};

void PrintTo(const RunCommandCase& c, std::ostream* out) { *out << c.name; }
std::string printRunCommandName(const testing::TestParamInfo<RunCommandCase>& info) { return info.param.name; }

class RunCommandTest : public testing::TestWithParam<RunCommandCase> {};

TEST_P(RunCommandTest, PuskIsFoundAfterTheFinalAck) {
  DeviceSettings settings;
  // A single page, so its reply is the final acknowledgement.
  settings.pageCount = 1;
  Rig rig(settings);
  rig.identify();
  const Bytes image = testImage(1);
  rig.tool.send(page(image, 0));
  ASSERT_EQ(rig.tool.receive(4, kReplyLimit), checksumBytes(devicesim::crc16Modbus(image)) + "FZ");
  // Bytes the simulator has received so far: the 4 bytes of "VERS" from identify() plus the page.
  // Each write below adds its length.
  std::size_t total = image.size() + 4;
  for (const std::string& write : GetParam().writes) {
    rig.tool.send(write);
    total += write.size();
    std::this_thread::sleep_for(20ms);
  }
  // Waits until every byte has been taken, so a missing PUSK is not just one still in flight.
  ASSERT_TRUE(rig.simulator.waitUntil([&](const DeviceReport& r) { return r.received.size() == total; }, kReplyLimit));
  const DeviceReport r = rig.simulator.report();
  EXPECT_EQ(r.puskReceived, GetParam().pusk);
  // puskAt has a value exactly when PUSK was found.
  EXPECT_EQ(r.puskAt.has_value(), GetParam().pusk);
  EXPECT_EQ(r.image, image) << "nothing after the final acknowledgement is page data";
}

// PUSK is matched across writes and after other bytes, including a stray P that restarts the
// match. A wrong or lower-case letter is not matched.
const RunCommandCase kRunCommandCases[] = {
    {"Plain", {"PUSK"}, true},
    {"SplitAcrossWrites", {"PU", "SK"}, true},
    {"AfterOtherBytes", {"xxPPU", "SK"}, true},
    {"FollowedByMore", {"PUSK", "VERS"}, true},
    {"WrongLetter", {"PUSX"}, false},
    {"LowerCase", {"pusk"}, false},
};

INSTANTIATE_TEST_SUITE_P(Inputs, RunCommandTest, testing::ValuesIn(kRunCommandCases), printRunCommandName);

// ---- the whole image at full size ----

TEST(DeviceSimulatorTest, FullImageOneBytePerWrite) {
  Rig rig(DeviceSettings{});
  rig.identify();
  // Seed 42 gives an image different from the other tests' default seed 1.
  const Bytes image = testImage(kDefaultPageCount, 42);
  std::uint16_t crc = devicesim::kCrcStart;
  for (std::size_t p = 0; p < kDefaultPageCount; ++p) {
    crc = devicesim::crc16Modbus(page(image, p), crc);
    // Every byte of the image goes in its own write.
    rig.tool.sendOneBytePerWrite(page(image, p));
    const bool last = p + 1 == kDefaultPageCount;
    // ASSERT stops at the first wrong page, since the device's running checksum would differ on
    // every later page too.
    ASSERT_EQ(rig.tool.receive(last ? 4 : 2, kReplyLimit), checksumBytes(crc) + (last ? "FZ" : "")) << "page " << p;
  }
  rig.tool.send("PUSK");
  ASSERT_TRUE(rig.simulator.waitForPusk(kReplyLimit));
  const DeviceReport r = rig.simulator.report();
  // 260'096 bytes is the expected kDefaultPageCount × kPageSize.
  EXPECT_EQ(r.image.size(), 260'096U);
  // Compares digests as text instead of dumping a quarter-megabyte image on failure.
  EXPECT_EQ(r.imageSha256(), devicesim::sha256Hex(image));
  EXPECT_EQ(r.pagesAcknowledged(), kDefaultPageCount);
  EXPECT_TRUE(r.finalAckSent);
  ASSERT_EQ(r.pages.size(), kDefaultPageCount);
  // Pages and acknowledgements interleave strictly: each page's bytes fall between the previous
  // acknowledgement and its own.
  for (std::size_t p = 0; p < kDefaultPageCount; ++p) {
    EXPECT_LE(r.pages[p].firstByteAt, r.pages[p].lastByteAt);
    EXPECT_LE(r.pages[p].lastByteAt, r.acks[p].at) << "an acknowledgement follows its page";
    if (p > 0) {
      EXPECT_LE(r.acks[p - 1].at, r.pages[p].firstByteAt);
    }
  }
}

// ---- starting, stopping, the line going away ----

TEST(DeviceSimulatorTest, StopWakesTheIdleWait) {
  PseudoTerminal pty;
  DeviceSimulator simulator(pty);
  simulator.start();
  // stop() right after start() must return while the simulator waits for input, leaving it
  // finished with the line not closed.
  simulator.stop();
  const DeviceReport r = simulator.report();
  EXPECT_TRUE(r.finished);
  EXPECT_FALSE(r.lineClosed);
}

TEST(DeviceSimulatorTest, StopWakesALongPause) {
  DeviceSettings settings;
  // An hour-long delay: the test ends in time only if stop() cuts the pause short.
  settings.ackDelay = std::chrono::hours(1);
  Rig rig(settings);
  rig.identify();
  rig.tool.send(page(testImage(1), 0));
  // Waits for the whole page, so the simulator is inside the acknowledgement delay when stopped.
  ASSERT_TRUE(rig.simulator.waitForImageBytes(kPageSize, kReplyLimit));
  rig.simulator.stop();  // returns although the acknowledgement was due in an hour
  EXPECT_TRUE(rig.simulator.report().finished);
  // The acknowledgement never went out.
  EXPECT_TRUE(rig.simulator.report().acks.empty());
}

TEST(DeviceSimulatorTest, EndsByItselfWhenTheFarEndCloses) {
  int ends[2];
  // A socket pair gives a line whose far end the test can close itself.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  DeviceSimulator simulator(ends[0], DeviceSettings{});
  simulator.start();
  ASSERT_EQ(::write(ends[1], "VERS", 4), 4);
  // Waits for the reply, so the close below comes after a served request.
  ASSERT_TRUE(simulator.waitForIdentificationReplies(1, kReplyLimit));
  ::close(ends[1]);
  // Closing the far end ends the simulator without stop(): lineClosed is set but hungUp is not.
  EXPECT_TRUE(simulator.waitForFinished(kReplyLimit));
  EXPECT_TRUE(simulator.report().lineClosed);
  EXPECT_FALSE(simulator.report().hungUp);
  // stop() is still called after the simulator finished on its own, before its end is closed.
  simulator.stop();
  ::close(ends[0]);
}

TEST(DeviceSimulatorTest, HangUpWithoutACloserOnlyEndsServing) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  DeviceSettings settings;
  // Hangs up at the first page, so no acknowledgement is sent.
  settings.hangUpAtPage = 0;
  DeviceSimulator simulator(ends[0], settings);
  simulator.start();
  ASSERT_EQ(::write(ends[1], "VERS", 4), 4);
  ASSERT_TRUE(simulator.waitForIdentificationReplies(1, kReplyLimit));
  const Bytes image = testImage(1);
  // One whole page reaches the configured hang-up.
  ASSERT_EQ(::write(ends[1], image.data(), image.size()), static_cast<ssize_t>(image.size()));
  EXPECT_TRUE(simulator.waitForFinished(kReplyLimit));
  EXPECT_TRUE(simulator.report().hungUp);
  EXPECT_TRUE(simulator.report().acks.empty());
  simulator.stop();
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(DeviceSimulatorTest, WaitGivesUpAtItsTimeout) {
  PseudoTerminal pty;
  DeviceSimulator simulator(pty);
  simulator.start();
  // Nothing sends PUSK, so the wait must return false after about 50 ms instead of blocking.
  EXPECT_FALSE(simulator.waitForPusk(50ms));
}

}  // namespace
