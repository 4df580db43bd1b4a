// The upload unit over a whole image of a few pages, with whatever the line brings between pages.
// The input is a list of steps: a start (doStartUpload), a reply of bytes taken from the input, or
// a reply the harness makes from what was sent so far (the right page acknowledgement, the right
// final one, or either of them spoilt), so that runs get past the first page. Everything the unit
// does is checked against a plain model: the bytes sent are the image's bytes in order (then 0x00
// once it is exhausted), whole pages only, "PUSK" only after a reply judged final, and done only
// when the line took all of "PUSK"; every reply gets exactly one verdict, with its hex text; nothing
// is sent for a rejected reply, nor for a page acknowledgement once the upload has failed.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "tools/Crc16Modbus.h"
#include "upload/hiMultiElementEx_2538BB0.h"

namespace {

enum { onProgress = 0, onSend = 1, onUploadDone = 2, onUploadError = 3, onCrcText = 4, onReplyEcho = 5 };

constexpr std::size_t kPageSize = 256;

std::string hexOf(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) {
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 15]);
  }
  return hex;
}

// An image of a few pages whose bytes differ from page to page (and hold every value).
std::vector<std::uint8_t> makeImage(std::size_t pages) {
  std::vector<std::uint8_t> image(pages * kPageSize);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / kPageSize);
  return image;
}

// Reads the steps out of the input.
class Steps {
 public:
  explicit Steps(std::string_view input) : rest_(input) {}
  bool empty() const { return rest_.empty(); }
  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  std::string_view bytes(std::size_t count) {
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }

 private:
  std::string_view rest_;
};

struct Model {
  enum class Stage { NotStarted, Awaiting, Failed, Done };
  Stage stage = Stage::NotStarted;
  std::vector<std::uint8_t> image;
  std::size_t sent = 0;  // image bytes sent (those past the image are 0x00)
  std::uint16_t crc = 0xFFFF;
  std::int32_t pages = 0;  // pageCounter: 0..1015
  std::string ack() const { return {static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)}; }
};

// Checks the sends and checksum texts of whole pages among `fired`, from `from` on; returns the
// index after them.
std::size_t checkPages(const std::vector<FiredEvent>& fired, std::size_t from, std::size_t pages, Model& model) {
  std::size_t at = from;
  for (std::size_t byte = 0; byte < pages * kPageSize; ++byte) {
    FUZZ_CHECK(at + 1 < fired.size());
    const std::uint8_t expected = model.sent < model.image.size() ? model.image[model.sent] : 0;
    const std::string* sent = fired[at].value.heldStr();
    FUZZ_CHECK(fired[at].event == onSend && sent && sent->size() == 1);
    FUZZ_CHECK(static_cast<std::uint8_t>((*sent)[0]) == expected);
    model.crc = devicesim::crc16ModbusUpdate(model.crc, expected);  // the device's own copy
    ++model.sent;
    static constexpr char digits[] = "0123456789ABCDEF";
    const char crcText[4] = {digits[model.crc >> 12], digits[(model.crc >> 8) & 15], digits[(model.crc >> 4) & 15],
                             digits[model.crc & 15]};
    const std::string* text = fired[at + 1].value.heldStr();
    FUZZ_CHECK(fired[at + 1].event == onCrcText && text && std::string_view(*text) == std::string_view(crcText, 4));
    at += 2;
  }
  return at;
}

// How many bytes of "PUSK" the line reports written (the image bytes always go through).
std::int32_t puskWritten = 4;

void checkReply(TClassMultiElementEx_2538BB0& unit, EventLog& log, Model& model, const std::string& reply) {
  log.fired.clear();
  unit.doReply(TData(reply));
  const std::vector<FiredEvent>& fired = log.fired;
  const std::string hex = hexOf(reply);
  // Before the first byte no reply can be accepted: the patterns are "SZ" and "FZ".
  const bool isFinal = model.sent > 0 && reply == model.ack() + "FZ";
  const bool isPage = model.sent > 0 && reply == model.ack();
  std::size_t at = 0;
  FUZZ_CHECK(!fired.empty());
  if (isFinal) {
    FUZZ_CHECK(fired.size() == 3);
    FUZZ_CHECK(fired[0].event == onSend && fired[0].value.toStr() == "PUSK");
    if (puskWritten == 4) {
      FUZZ_CHECK(fired[1].event == onUploadDone && fired[1].value.toStr() == hex);
      model.stage = Model::Stage::Done;
    } else {
      FUZZ_CHECK(fired[1].event == onUploadError && fired[1].value.isStr() && fired[1].value.toStr() == "PUSK");
      model.stage = Model::Stage::Failed;
    }
    at = 2;
  } else if (isPage && model.stage != Model::Stage::Failed) {
    model.pages = model.pages == 1015 ? 0 : model.pages + 1;
    FUZZ_CHECK(fired[0].event == onProgress && fired[0].value.isInt() && fired[0].value.toInt() == model.pages);
    at = checkPages(fired, 1, 1, model);
    model.stage = Model::Stage::Awaiting;
  } else {
    FUZZ_CHECK(fired[0].event == onUploadError && fired[0].value.isStr() && fired[0].value.toStr() == hex);
    if (model.stage == Model::Stage::Awaiting) model.stage = Model::Stage::Failed;
    at = 1;
  }
  FUZZ_CHECK(fired.size() == at + 1);
  FUZZ_CHECK(fired[at].event == onReplyEcho && fired[at].value.toStr() == reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  switchDispatchOnForGood();
  Steps steps(std::string_view(reinterpret_cast<const char*>(data), size));
  Model model;
  model.image = makeImage(1 + steps.byte() % 4);
  // No tick within a run: silence is not what the line brings.
  TClassMultiElementEx_2538BB0 unit(std::chrono::hours(1), model.image);
  // One log for the whole run: its room, once grown, serves every input.
  static EventLog log;
  log.fired.clear();
  for (int index : {onProgress, onSend, onUploadDone, onUploadError, onCrcText, onReplyEcho})
    log.listen(unit.event(index), index);
  // The line reports every write back, as the serial link does.
  unit.onSend.link([record = unit.onSend.target(), &unit](const TData& value) {
    record(value);
    const std::string bytes = value.toStr();
    unit.doSent(TData(bytes == "PUSK" ? puskWritten : static_cast<std::int32_t>(bytes.size())));
  });
  puskWritten = 4;

  // Bounds the work of one input: a few pages past the image's end show all there is to see, and
  // every page costs hundreds of checked events.
  constexpr std::size_t kMostPages = 12;
  for (int step = 0; step < 32 && !steps.empty() && model.sent < kMostPages * kPageSize; ++step) {
    const std::uint8_t kind = steps.byte();
    switch (kind % 8) {
      case 0: {  // a start
        log.fired.clear();
        unit.doStartUpload(TData(kind));
        FUZZ_CHECK(checkPages(log.fired, 0, 1, model) == log.fired.size());
        model.stage = Model::Stage::Awaiting;
        break;
      }
      case 1: checkReply(unit, log, model, model.ack()); break;
      case 2:  // the final acknowledgement; with 0x10 the line then writes only part of "PUSK", or none
        puskWritten = (kind & 0x10) ? (kind >> 5) % 4 : 4;
        checkReply(unit, log, model, model.ack() + "FZ");
        break;
      case 3: {  // the right checksum, low byte first
        const std::string ack = model.ack();
        checkReply(unit, log, model, {ack[1], ack[0]});
        break;
      }
      case 4: {  // the right acknowledgement with a byte of the input before or after it
        const std::string ack = (kind & 0x10) ? model.ack() + "FZ" : model.ack();
        const std::string extra(steps.bytes(1));
        checkReply(unit, log, model, (kind & 0x20) ? extra + ack : ack + extra);
        break;
      }
      case 5: {  // the right acknowledgement cut in two
        const std::string ack = (kind & 0x10) ? model.ack() + "FZ" : model.ack();
        const std::size_t cut = (kind >> 5) % ack.size();
        checkReply(unit, log, model, ack.substr(0, cut));
        checkReply(unit, log, model, ack.substr(cut));
        break;
      }
      default: {  // bytes of the input: a length, then that many
        const std::size_t length = steps.byte();
        checkReply(unit, log, model, std::string(steps.bytes(length)));
        break;
      }
    }
  }
  return 0;
}
