/*
 * Checks the single-byte Cyrillic code page against UTF-8 and UTF-16 in both directions, and
 * case-insensitive whole-text matching. A character that the code page lacks comes out as '?'.
 */
#include <gtest/gtest.h>

#include "elements/Cp1251.h"
#include "elements/THIStrMask.h"

namespace {

TEST(Cp1251Test, RoundTripOfProgramTexts) {
  const std::string utf8 = "Ошибка при передаче данных! ещё Ё №";
  const std::string encoded = cp1251FromUtf8(utf8);
  // The Cyrillic letters take two bytes each in UTF-8, so a count of 35 shows that each one became
  // a single byte.
  EXPECT_EQ(encoded.size(), 35u);  // one byte per character
  EXPECT_EQ(static_cast<unsigned char>(encoded[0]), 0xCE);  // О
  EXPECT_EQ(utf8FromCp1251(encoded), utf8);
}

TEST(Cp1251Test, DeviceBytesDecodeWithoutLoss) {
  std::string every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  const std::string decoded = utf8FromCp1251(every);
  // Only the lower 128 bytes come back unchanged; the upper half becomes multibyte UTF-8.
  EXPECT_EQ(decoded.substr(0, 128), every.substr(0, 128));
  EXPECT_EQ(cp1251FromUtf8("\xF0\x9F\x98\x80"), "?");  // not in the code page
}

TEST(Cp1251Test, Utf16BothWays) {
  std::string every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  const std::u16string wide = utf16FromCp1251(every);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0x41], u'A');
  EXPECT_EQ(wide[0xC0], u'А');
  EXPECT_EQ(wide[0xB9], u'№');
  std::string back = every;
  back[0x98] = '?';  // the unassigned byte came out as U+FFFD
  EXPECT_EQ(cp1251FromUtf16(wide), back);

  // A surrogate pair gives one '?', not two; a lone high or low surrogate also gives '?', and the
  // character after it is kept.
  const std::pair<std::u16string, std::string> lacking[] = {
      {u"\u00E9", "?"},                 // é: not in the code page
      {u"a\U0001F600b", "a?b"},         // a surrogate pair is one character
      {u"\xD800", "?"},                 // a lone surrogate
      {u"\xDC00x", "?x"},
  };
  for (const auto& [text, expected] : lacking) EXPECT_EQ(cp1251FromUtf16(text), expected);
}

TEST(StrMaskTest, WholeTextIgnoringCase) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"tarvenmolix", "TARVENMOLIX", true},
      {"TarvenMolix", "TARVENMOLIX", true},
      {"TARVENMOLIX ", "TARVENMOLIX", false},
      {"TARVENMOLI", "TARVENMOLIX", false},
      {"40bf465a", "40BF465A", true},
      {"", "", true},
  };
  // Only the whole text matches: a trailing space or a missing letter fails, and an empty mask
  // matches only empty text.
  for (const auto& [text, mask, equal] : cases) EXPECT_EQ(THIStrMask(mask).matches(text), equal) << text;
  // Case folding covers the Cyrillic letters held as code-page bytes, not only ASCII.
  EXPECT_TRUE(equalIgnoringCase(cp1251FromUtf8("ПРИВЕТ"), cp1251FromUtf8("привет")));
}

}  // namespace
