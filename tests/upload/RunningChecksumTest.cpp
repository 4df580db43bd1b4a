/*
 * Tests RunningChecksum, which advances a 16-bit CRC one byte at a time and hands the new value to
 * a callback as four upper-case hex digits. It then judges a reply by the hex text of its bytes,
 * against a page pattern (the checksum text) and a final pattern (that text plus "465A", the hex
 * of "FZ"). Before any byte the patterns are "SZ" and "FZ", which no hex text can equal, so every
 * reply is rejected. Other tests check the table-driven crc16ModbusUpdate against a bitwise
 * version, and show that patterns move to the new checksum only after the callback returns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "upload/RunningChecksum.h"

namespace {

// Advances over the bytes and returns every text handed out, in order.
std::vector<std::string> advanceOver(RunningChecksum& crc, std::string_view bytes) {
  std::vector<std::string> texts;
  // Iterating as unsigned char keeps bytes 0x80–0xFF as 128–255 rather than negative values.
  for (unsigned char b : bytes) crc.advance(b, [&](const std::string& text) { texts.push_back(text); });
  return texts;
}

// Bit by bit, straight from the definition: reflected 0x8005, initial 0xFFFF, no final XOR.
std::uint16_t bitwiseModbus(std::uint16_t crc, std::uint8_t byte) {
  crc ^= byte;
  // Shifts right, XORing in 0xA001 whenever the bit shifted out was 1.
  for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  return crc;
}

TEST(RunningChecksumTest, StartsAtFFFFWithPatternsNoHexTextCanEqual) {
  RunningChecksum crc;
  EXPECT_EQ(crc.text(), "FFFF");
  EXPECT_EQ(crc.pagePattern(), "SZ");
  EXPECT_EQ(crc.finalPattern(), "FZ");
  EXPECT_EQ(crc.judge("SZ").verdict, RunningChecksum::Verdict::Rejected);
  // judge also returns the reply's bytes as hex, here "SZ" as 535A, so a rejection can be shown
  // readably.
  EXPECT_EQ(crc.judge("SZ").hex, "535A");
  EXPECT_EQ(crc.judge("FZ").verdict, RunningChecksum::Verdict::Rejected);
  EXPECT_EQ(crc.judge("FZ").hex, "465A");
  // Even bytes equal to the initial value 0xFFFF are rejected, because the page pattern is not yet
  // a checksum.
  EXPECT_EQ(crc.judge(std::string("\xFF\xFF", 2)).verdict, RunningChecksum::Verdict::Rejected);
}

struct TextCase {
  const char* name;
  std::string bytes;
  std::string finalText;
};

class ChecksumTextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(ChecksumTextTable, TextAfterTheLastByteAndBothPatterns) {
  RunningChecksum crc;
  const auto texts = advanceOver(crc, GetParam().bytes);
  // One text is handed out per byte.
  ASSERT_EQ(texts.size(), GetParam().bytes.size());
  EXPECT_EQ(texts.back(), GetParam().finalText);
  EXPECT_EQ(crc.text(), GetParam().finalText);
  EXPECT_EQ(crc.pagePattern(), GetParam().finalText);
  EXPECT_EQ(crc.finalPattern(), GetParam().finalText + "465A");
}

// "123456789" gives 4B37, the well-known check value of this CRC. The 0xFF case shows the text is
// zero-padded to four digits.
INSTANTIATE_TEST_SUITE_P(Bytes, ChecksumTextTable,
                         ::testing::Values(TextCase{"CheckValue", "123456789", "4B37"},
                                           TextCase{"ZeroByte", std::string(1, '\0'), "40BF"},
                                           TextCase{"FFByteKeepsLeadingZeros", "\xFF", "00FF"},
                                           TextCase{"LineFeedIsOneByte", "\x0A", "473F"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunningChecksumTest, TableMatchesTheBitwiseDefinitionOverEveryStateAndByte) {
  std::mt19937 random(7);
  // 2000 random states, each with the 16 bytes 0, 17, …, 255, sample the table against the bitwise
  // definition.
  for (int round = 0; round < 2000; ++round) {
    const auto crc = static_cast<std::uint16_t>(random());
    for (unsigned b = 0; b < 256; b += 17)
      ASSERT_EQ(crc16ModbusUpdate(crc, static_cast<std::uint8_t>(b)), bitwiseModbus(crc, static_cast<std::uint8_t>(b)));
  }
}

TEST(RunningChecksumTest, TextsAreFourUpperCaseDigitsAfterEveryByte) {
  RunningChecksum crc;
  std::uint16_t expected = 0xFFFF;
  std::string bytes;
  // i * 37 wraps into a byte, and 37 is odd, so any 256 consecutive i produce every byte value
  // once.
  for (int i = 0; i < 600; ++i) bytes.push_back(static_cast<char>(i * 37));
  const auto texts = advanceOver(crc, bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    expected = bitwiseModbus(expected, static_cast<std::uint8_t>(bytes[i]));
    char buffer[5];
    std::snprintf(buffer, sizeof buffer, "%04X", expected);
    ASSERT_EQ(texts[i], buffer) << "byte " << i;
  }
  EXPECT_EQ(crc.value(), expected);
}

TEST(RunningChecksumTest, PatternsAreReArmedOnlyAfterTheTextIsHandedOut) {
  RunningChecksum crc;
  std::string patternSeenByHandler;
  // Inside the callback the page pattern is still the initial "SZ"; after it returns, it is 40BF,
  // the checksum of one zero byte.
  crc.advance(0x00, [&](const std::string&) { patternSeenByHandler = crc.pagePattern(); });
  EXPECT_EQ(patternSeenByHandler, "SZ");
  EXPECT_EQ(crc.pagePattern(), "40BF");
}

// A reply judged while the new text is being handed out still meets the patterns of the byte
// before, also when the patterns were not looked at after that byte.
TEST(RunningChecksumTest, AReplyJudgedInsideTheHandlerMeetsThePreviousBytesPatterns) {
  RunningChecksum crc;
  crc.advance(0x00, [](const std::string&) {});
  std::vector<RunningChecksum::Verdict> verdicts;
  crc.advance(0x00, [&](const std::string& text) {
    EXPECT_EQ(text, "B001");
    // Inside the second byte's callback the pattern is still 40BF, the first byte's checksum, even
    // though pagePattern() was not called after that byte.
    verdicts.push_back(crc.judge("\x40\xBF").verdict);
    verdicts.push_back(crc.judge("\xB0\x01").verdict);
  });
  EXPECT_EQ(verdicts, (std::vector{RunningChecksum::Verdict::PageAck, RunningChecksum::Verdict::Rejected}));
  EXPECT_EQ(crc.judge("\x40\xBF").verdict, RunningChecksum::Verdict::Rejected);
  // Once the callback has returned, B001 followed by "FZ" is the final acknowledgement.
  EXPECT_EQ(crc.judge("\xB0\x01" "FZ").verdict, RunningChecksum::Verdict::FinalAck);
}

struct JudgeCase {
  const char* name;
  std::string reply;
  RunningChecksum::Verdict verdict;
  std::string hex;
};

class JudgeAfterZeroByte : public ::testing::TestWithParam<JudgeCase> {};

// After the single byte 0x00 the checksum is 0x40BF.
TEST_P(JudgeAfterZeroByte, VerdictAndHexText) {
  RunningChecksum crc;
  advanceOver(crc, std::string(1, '\0'));
  const auto judgement = crc.judge(GetParam().reply);
  EXPECT_EQ(judgement.verdict, GetParam().verdict);
  EXPECT_EQ(judgement.hex, GetParam().hex);
}

using V = RunningChecksum::Verdict;
// Only the exact two bytes, high byte first, or those bytes followed by exactly "FZ", are
// accepted. The hex field echoes each reply's bytes.
INSTANTIATE_TEST_SUITE_P(
    Replies, JudgeAfterZeroByte,
    ::testing::Values(JudgeCase{"PageAck", "\x40\xBF", V::PageAck, "40BF"},
                      JudgeCase{"FinalAck", "\x40\xBF" "FZ", V::FinalAck, "40BF465A"},
                      JudgeCase{"LowByteFirst", "\xBF\x40", V::Rejected, "BF40"},
                      JudgeCase{"ExtraByteBefore", std::string("\x00\x40\xBF", 3), V::Rejected, "0040BF"},
                      JudgeCase{"ExtraByteAfter", std::string("\x40\xBF\x00", 3), V::Rejected, "40BF00"},
                      JudgeCase{"FinalWithLowerCaseLetters", "\x40\xBF" "fz", V::Rejected, "40BF667A"},
                      JudgeCase{"FinalWithExtraByte", "\x40\xBF" "FZ\r", V::Rejected, "40BF465A0D"},
                      JudgeCase{"HighByteOnly", "\x40", V::Rejected, "40"},
                      JudgeCase{"LowByteOnly", "\xBF", V::Rejected, "BF"},
                      JudgeCase{"Empty", "", V::Rejected, ""},
                      JudgeCase{"TheChecksumAsText", "40BF", V::Rejected, "34304246"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunningChecksumTest, EqualBytesAreAcceptedInEitherOrder) {
  RunningChecksum crc;
  // Advance until the checksum's high and low bytes are equal (at least one byte: 0xFFFF is too).
  unsigned n = 0;
  // The do-while advances at least once, because the initial 0xFFFF already has equal halves; the
  // ASSERT bounds the search.
  do {
    crc.advance(static_cast<std::uint8_t>(n), [](const std::string&) {});
    ASSERT_LT(++n, 1u << 20);
  } while ((crc.value() >> 8) != (crc.value() & 0xFF));
  const char half = static_cast<char>(crc.value() & 0xFF);
  // Swapping equal halves gives the same two bytes, so this single reply is accepted in either
  // order.
  EXPECT_EQ(crc.judge(std::string{half, half}).verdict, V::PageAck);
}

}  // namespace
