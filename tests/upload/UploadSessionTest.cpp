// Where the upload stands decides what a reply does: a table of short sessions, each a start and
// what the line then brings, against what the unit reports. The line is played in the test: it
// takes every byte unless a step tells it how the run command's write goes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "UploadEventLog.h"
#include "upload/hiMultiElementEx_2538BB0.h"

namespace {

using std::chrono::milliseconds;
using Unit = TClassMultiElementEx_2538BB0;

enum class Step {
  Start,
  PageAck,      // the right checksum of what was sent
  FinalAck,     // the right checksum and "FZ"
  WrongReply,   // three bytes no acknowledgement can be
  Silence,      // waits until the silence is reported (a short tick)
  PuskShort,    // from now on the line writes only 3 of the run command's 4 bytes
  PuskRefused,  // ... writes none of them (0 reported)
  PuskUnsaid,   // ... reports nothing (a port that is closed)
  LineWhole,    // ... writes everything again
};

struct Session {
  const char* name;
  std::vector<Step> steps;
  // What the unit reported, one word each: "page" for a whole page of image bytes, "progress:N",
  // "PUSK" sent, "done", "rejected" (the reply's own hex text as the error), "error:V" for any
  // other error value, "silence" where the silence step saw its report, "echo".
  std::vector<std::string> reported;
};

void PrintTo(const Session& session, std::ostream* out) { *out << session.name; }

class UploadSessionTest : public testing::TestWithParam<Session> {
 protected:
  void run() {
    bool silenceSteps = false;
    for (Step step : GetParam().steps) silenceSteps |= step == Step::Silence;
    // No tick ever comes unless the session waits for silence: a slow machine cannot fail it.
    unit_ = std::make_unique<Unit>(silenceSteps ? milliseconds(20) : milliseconds(3600 * 1000), image_);
    log_.attach(*unit_, nullptr, [this](const std::string& bytes) -> std::optional<std::int32_t> {
      if (bytes != "PUSK") return static_cast<std::int32_t>(bytes.size());
      return puskWritten_;
    });
    for (Step step : GetParam().steps) perform(step);
  }

  void perform(Step step) {
    switch (step) {
      case Step::Start: {
        const std::size_t from = log_.events().size();
        unit_->doStartUpload(TData());
        describe(log_.events(), from, "");
        break;
      }
      case Step::PageAck: reply(ack()); break;
      case Step::FinalAck: reply(ack() + "FZ"); break;
      case Step::WrongReply: reply("\x01\x02\x03"); break;
      case Step::Silence: {
        const std::size_t before = silenceReports(log_.events());
        ASSERT_TRUE(log_.waitUntil([&](const std::vector<UploadEvent>& events) { return silenceReports(events) > before; }));
        reported_.push_back("silence");
        break;
      }
      case Step::PuskShort: puskWritten_ = 3; break;
      case Step::PuskRefused: puskWritten_ = 0; break;
      case Step::PuskUnsaid: puskWritten_ = std::nullopt; break;
      case Step::LineWhole: puskWritten_ = 4; break;
    }
  }

  void reply(const std::string& bytes) {
    const std::size_t from = log_.events().size();
    unit_->doReply(TData(bytes));
    describe(log_.events(), from, bytes);
  }

  // The right acknowledgement of what was sent ("FFFF" before anything was).
  std::string ack() {
    const std::string text = log_.lastCrcText();
    return ackBytesFor(text.empty() ? "FFFF" : text);
  }

  static std::size_t silenceReports(const std::vector<UploadEvent>& events) {
    std::size_t count = 0;
    for (const UploadEvent& e : events)
      count += e.name == "onUploadError" && e.value.isInt() && e.value.toInt() == Unit::kSilentTicksLimit;
    return count;
  }

  // Words for what one reply set off; silence reports are left to the silence step, since the
  // timer may report between any two events.
  void describe(const std::vector<UploadEvent>& events, std::size_t from, const std::string& replied) {
    std::size_t imageBytes = 0;
    for (std::size_t i = from; i < events.size(); ++i) {
      const UploadEvent& e = events[i];
      if (e.name == "onSend" && e.value.toStr().size() == 1) {
        if (++imageBytes % 256 == 0) reported_.push_back("page");
      } else if (e.name == "onSend") {
        reported_.push_back(e.value.toStr());
      } else if (e.name == "onProgress") {
        reported_.push_back("progress:" + e.value.toStr());
      } else if (e.name == "onUploadDone") {
        reported_.push_back("done");
      } else if (e.name == "onUploadError" && !e.value.isInt()) {
        reported_.push_back(e.value.toStr() == hexOf(replied) ? "rejected" : "error:" + e.value.toStr());
      } else if (e.name == "onReplyEcho") {
        reported_.push_back("echo");
      }
    }
    EXPECT_EQ(imageBytes % 256, 0u) << "only whole pages go out";
  }

  static std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) hex += {digits[b >> 4], digits[b & 0xF]};
    return hex;
  }

  dispatch::ScopedSwitch on_{true};
  std::vector<std::uint8_t> image_ = std::vector<std::uint8_t>(4 * 256, 0x5A);
  std::optional<std::int32_t> puskWritten_ = 4;
  std::vector<std::string> reported_;
  UploadEventLog log_;
  std::unique_ptr<Unit> unit_;  // after the log: destroyed before it
};

TEST_P(UploadSessionTest, RepliesDoWhatTheSessionsStageAllows) {
  run();
  EXPECT_EQ(reported_, GetParam().reported);
}

using S = Step;
INSTANTIATE_TEST_SUITE_P(
    Stages, UploadSessionTest,
    testing::Values(
        // The run command that did not go out whole is an error carrying "PUSK", never done.
        Session{"PuskWrittenShortIsAnError", {S::Start, S::PuskShort, S::FinalAck}, {"page", "PUSK", "error:PUSK", "echo"}},
        Session{"PuskRefusedIsAnError", {S::Start, S::PuskRefused, S::FinalAck}, {"page", "PUSK", "error:PUSK", "echo"}},
        Session{"PuskWithoutAReportIsAnError", {S::Start, S::PuskUnsaid, S::FinalAck}, {"page", "PUSK", "error:PUSK", "echo"}},
        // The device repeats its final acknowledgement and the line takes "PUSK" now: done.
        Session{"RepeatedFinalAckAfterALostPuskIsDone",
                {S::Start, S::PuskRefused, S::FinalAck, S::LineWhole, S::FinalAck},
                {"page", "PUSK", "error:PUSK", "echo", "PUSK", "done", "echo"}},
        Session{"PageAckAfterALostPuskSendsNothing",
                {S::Start, S::PuskRefused, S::FinalAck, S::PageAck},
                {"page", "PUSK", "error:PUSK", "echo", "rejected", "echo"}},
        // Failed by a rejected reply or by silence: a late page acknowledgement sends no page
        // behind the error view, a late final acknowledgement still starts the device.
        Session{"PageAckAfterARejectedReplySendsNothing",
                {S::Start, S::WrongReply, S::PageAck},
                {"page", "rejected", "echo", "rejected", "echo"}},
        Session{"FinalAckAfterARejectedReplyIsDone",
                {S::Start, S::WrongReply, S::FinalAck},
                {"page", "rejected", "echo", "PUSK", "done", "echo"}},
        Session{"PageAckAfterSilenceSendsNothing", {S::Start, S::Silence, S::PageAck}, {"page", "silence", "rejected", "echo"}},
        Session{"FinalAckAfterSilenceIsDone", {S::Start, S::Silence, S::FinalAck}, {"page", "silence", "PUSK", "done", "echo"}},
        // A start is the user's own request: it sends the next page after a failure too.
        Session{"StartAfterAFailureSendsAgain",
                {S::Start, S::WrongReply, S::Start, S::PageAck},
                {"page", "rejected", "echo", "page", "progress:1", "page", "echo"}}),
    [](const testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

}  // namespace
