#pragma once
// The running CRC-16/MODBUS over every image byte sent, its 4-digit text, and the two
// acknowledgement patterns that follow it after every byte: the page pattern (the checksum text) and
// the final pattern (the checksum text followed by "465A", the hex text of "FZ"). Before the first
// byte the patterns are "SZ" and "FZ", which no hex text can equal.
// A byte only notes which checksum the patterns now follow; their texts are built from it when they
// are next looked at (a reply judged), so the sending of a page does not rebuild them 256 times.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "elements/THIStrMask.h"

// One table-driven CRC-16/MODBUS step (reflected polynomial 0xA001).
std::uint16_t crc16ModbusUpdate(std::uint16_t crc, std::uint8_t byte);

class RunningChecksum {
 public:
  enum class Verdict { FinalAck, PageAck, Rejected };
  struct Judgement {
    Verdict verdict;
    std::string hex;  // the reply as upper-case hex text, two digits per byte
  };

  RunningChecksum();

  // Advances over one byte: the new text goes to onText, then both patterns follow the new value.
  template <typename OnText>
  void advance(std::uint8_t byte, OnText&& onText) {
    update(byte);
    onText(text_);
    patternsFollow_ = value_;
  }

  // Final pattern first, then the page pattern; both compared over the whole text, case ignored.
  Judgement judge(std::string_view reply);

  std::uint16_t value() const { return value_; }
  const std::string& text() const { return text_; }
  const std::string& pagePattern() {
    rearmPatterns();
    return pageAckPattern_.mask();
  }
  const std::string& finalPattern() {
    rearmPatterns();
    return finalAckPattern_.mask();
  }

 private:
  void update(std::uint8_t byte);
  // Brings both masks up to the checksum they follow, if they are behind it.
  void rearmPatterns();

  std::uint16_t value_ = 0xFFFF;
  std::string text_ = "FFFF";
  // The checksum the patterns follow: none before the first byte.
  std::optional<std::uint16_t> patternsFollow_;
  // The checksum the masks were last built for.
  std::optional<std::uint16_t> patternsBuiltFor_;
  THIStrMask pageAckPattern_{"SZ"};
  THIStrMask finalAckPattern_{"FZ"};
};
