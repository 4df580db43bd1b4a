/*
 * Keeps a CRC-16/MODBUS over image bytes with a lookup table built at compile time, and mirrors it
 * as four hex digits after every byte. The two reply masks are rebuilt lazily, only when judge or
 * a pattern getter runs and the checksum they follow has moved on.
 */
#include "RunningChecksum.h"

#include <array>

#include "elements/HexText.h"

namespace {

constexpr std::uint16_t kPolynomial = 0xA001;

constexpr std::array<std::uint16_t, 256> makeTable() {
  std::array<std::uint16_t, 256> table{};
  // Each entry is the CRC contribution of one byte value, worked bit by bit from the least
  // significant bit with the reflected polynomial.
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = 0;
    unsigned x = i;
    for (int bit = 0; bit < 8; ++bit) {
      c = ((c ^ x) & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
      x >>= 1;
    }
    table[i] = static_cast<std::uint16_t>(c);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();
constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::string_view kFinalSuffix = "465A";  // "FZ" as hex text

// Four upper-case digits, in place: the text keeps its size and its buffer.
void writeChecksumText(std::uint16_t value, std::string& text) {
  // Most significant nibble first: 0x4B37 gives "4B37". The text must already hold at least four
  // characters.
  for (int i = 0; i < 4; ++i) text[i] = kDigits[(value >> (12 - 4 * i)) & 0xF];
}

}  // namespace

std::uint16_t crc16ModbusUpdate(std::uint16_t crc, std::uint8_t byte) {
  // The low byte of crc XORed with the input picks the entry; the old high byte shifts down to
  // meet it.
  return static_cast<std::uint16_t>(kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8));
}

RunningChecksum::RunningChecksum() = default;

void RunningChecksum::update(std::uint8_t byte) {
  value_ = crc16ModbusUpdate(value_, byte);
  writeChecksumText(value_, text_);
}

void RunningChecksum::rearmPatterns() {
  // Returns early before any byte, which keeps "SZ" and "FZ", and also when the masks already
  // follow this checksum.
  if (!patternsFollow_ || patternsBuiltFor_ == patternsFollow_) return;
  std::string pagePattern(4, '0');
  writeChecksumText(*patternsFollow_, pagePattern);
  std::string finalPattern;
  finalPattern.reserve(pagePattern.size() + kFinalSuffix.size());
  // The final text is built from the page text before that text is moved into its mask.
  finalPattern.append(pagePattern).append(kFinalSuffix);
  finalAckPattern_.setMask(std::move(finalPattern));
  pageAckPattern_.setMask(std::move(pagePattern));
  patternsBuiltFor_ = patternsFollow_;
}

RunningChecksum::Judgement RunningChecksum::judge(std::string_view reply) {
  rearmPatterns();
  std::string hex = bytesToHexText(reply);
  // The final mask is tried first, so a reply that matched both would count as final.
  if (finalAckPattern_.matches(hex)) return {Verdict::FinalAck, std::move(hex)};
  if (pageAckPattern_.matches(hex)) return {Verdict::PageAck, std::move(hex)};
  return {Verdict::Rejected, std::move(hex)};
}
