// The value rules on arbitrary bytes: TData taken as an integer, a real and a text, from texts and
// from numbers; the comparison of the equality test and of the acknowledgement masks; hex texts both
// ways; Windows-1251 to UTF-8 and UTF-16 and back. Each against a plain model or a round trip that
// must hold.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "elements/Cp1251.h"
#include "elements/HexText.h"
#include "elements/THIIf_else.h"
#include "elements/THIStrMask.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal reading: an optional sign, then digits up to the first other character, saturated to 32
// bits.
std::int32_t modelInt(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long double magnitude = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) magnitude = std::min(magnitude * 10 + (text[i] - '0'), 1e12L);
  const long double value = negative ? -magnitude : magnitude;
  if (value > 2147483647.0L) return std::numeric_limits<std::int32_t>::max();
  if (value < -2147483648.0L) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// Decimal reading of a real: an optional sign, then a plain decimal number (digits, a point, an
// exponent) read as the C library reads it; no number gives 0, one too small for a double 0, one
// too large an infinity.
double modelReal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const bool startsNumber =
      i < text.size() && (isDigit(text[i]) || (text[i] == '.' && i + 1 < text.size() && isDigit(text[i + 1])));
  if (!startsNumber) return 0.0;
  std::string number;
  for (; i < text.size() && std::strchr("0123456789.eE+-", text[i]) && text[i] != '\0'; ++i) number.push_back(text[i]);
  const double magnitude = std::strtod(number.c_str(), nullptr);
  return negative ? -magnitude : magnitude;
}

int hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint32_t modelHex(std::string_view text) {
  if (!text.empty() && text[0] == '$') text.remove_prefix(1);
  std::uint32_t value = 0;
  for (char c : text) {
    if (hexDigit(c) < 0) break;
    value = value * 16 + static_cast<std::uint32_t>(hexDigit(c));
  }
  return value;
}

char modelLower(char c) {
  const auto b = static_cast<unsigned char>(c);
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF)) return static_cast<char>(b + 0x20);
  return b == 0xA8 ? static_cast<char>(0xB8) : c;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

void checkText(std::string_view text) {
  const TData value(text);
  FUZZ_CHECK(value.isStr() && value.toStr() == text);
  FUZZ_CHECK(value.toInt() == modelInt(text));
  const double real = value.toReal();
  FUZZ_CHECK(!std::isnan(real));
  FUZZ_CHECK(real == modelReal(text));
  // A real read from the text is the integer reading whenever the text is a plain integer.
  std::size_t digitsEnd = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  while (digitsEnd < text.size() && isDigit(text[digitsEnd])) ++digitsEnd;
  if (digitsEnd == text.size() && digitsEnd > 0 && digitsEnd < 10 && isDigit(text.back()))
    FUZZ_CHECK(real == static_cast<double>(modelInt(text)));
  // A number's text reads back as the number.
  const TData asInt(value.toInt());
  FUZZ_CHECK(TData(asInt.toStr()).toInt() == asInt.toInt());
  if (std::isfinite(real)) {
    FUZZ_CHECK(TData(TData(real).toStr()).toReal() == real);
    FUZZ_CHECK(TData(real).toInt() == TData(std::nearbyint(real)).toInt());
  }
  // The open-result rule and the equality test: a text equals the integer 0 when its decimal
  // reading is 0, and equals the text "0" only when it is exactly "0".
  FUZZ_CHECK(equalByValue(value, TData(0)) == (modelInt(text) == 0));
  FUZZ_CHECK(equalByValue(value, TData("0")) == (text == "0"));
  FUZZ_CHECK(equalByValue(value, TData()) == false);
  FUZZ_CHECK(equalByValue(value, value));

  // Hex texts.
  FUZZ_CHECK(parseHexText(text) == modelHex(text));
  const std::string hex = bytesToHexText(text);
  FUZZ_CHECK(hex.size() == 2 * text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    FUZZ_CHECK(modelHex(hex.substr(2 * i, 2)) == static_cast<unsigned char>(text[i]));

  // The mask comparison: whole text, letter case ignored the single-byte way.
  const std::size_t half = text.size() / 2;
  const std::string_view left = text.substr(0, half), right = text.substr(half, half);
  bool equal = left.size() == right.size();
  for (std::size_t i = 0; equal && i < left.size(); ++i) equal = modelLower(left[i]) == modelLower(right[i]);
  FUZZ_CHECK(THIStrMask(std::string(right)).matches(left) == equal);
  FUZZ_CHECK(THIStrMask(std::string(text)).matches(text));

  // Windows-1251: every byte but the unassigned 0x98 comes back through UTF-8 and UTF-16.
  std::string withoutUnassigned(text);
  for (char& c : withoutUnassigned)
    if (static_cast<unsigned char>(c) == 0x98) c = '?';
  const std::string utf8 = utf8FromCp1251(text);
  FUZZ_CHECK(isValidUtf8(utf8));
  FUZZ_CHECK(cp1251FromUtf8(utf8) == withoutUnassigned);
  FUZZ_CHECK(cp1251FromUtf16(utf16FromCp1251(text)) == withoutUnassigned);
  // Any bytes taken as UTF-8: one code-page byte per character at most, and stable from then on.
  const std::string fromUtf8 = cp1251FromUtf8(text);
  FUZZ_CHECK(fromUtf8.size() <= text.size());
  FUZZ_CHECK(cp1251FromUtf8(utf8FromCp1251(fromUtf8)) == fromUtf8);
  std::u16string utf16(text.size() / 2, u'\0');
  if (!utf16.empty()) std::memcpy(utf16.data(), text.data(), utf16.size() * 2);
  const std::string fromUtf16 = cp1251FromUtf16(utf16);
  FUZZ_CHECK(fromUtf16.size() <= utf16.size());
  FUZZ_CHECK(cp1251FromUtf16(utf16FromCp1251(fromUtf16)) == fromUtf16);
}

void checkNumbers(std::string_view bytes) {
  if (bytes.size() < 8) return;
  std::int32_t integer;
  std::memcpy(&integer, bytes.data(), sizeof integer);
  double real;
  std::memcpy(&real, bytes.data(), sizeof real);

  const TData asInt(integer);
  FUZZ_CHECK(asInt.toInt() == integer);
  FUZZ_CHECK(asInt.toReal() == static_cast<double>(integer));
  FUZZ_CHECK(TData(asInt.toStr()).toInt() == integer);
  FUZZ_CHECK(equalByValue(asInt, TData(asInt.toStr())));
  FUZZ_CHECK(equalByValue(asInt, TData(static_cast<double>(integer))));

  const TData asReal(real);
  const std::int32_t rounded = asReal.toInt();
  if (std::isnan(real)) {
    FUZZ_CHECK(rounded == 0);
  } else if (real >= 2147483647.0) {
    FUZZ_CHECK(rounded == std::numeric_limits<std::int32_t>::max());
  } else if (real <= -2147483648.0) {
    FUZZ_CHECK(rounded == std::numeric_limits<std::int32_t>::min());
  } else {
    // Nearest, halves to even.
    const double distance = std::fabs(real - rounded);
    FUZZ_CHECK(distance <= 0.5);
    if (distance == 0.5) FUZZ_CHECK(rounded % 2 == 0);
  }
  if (std::isfinite(real)) FUZZ_CHECK(TData(asReal.toStr()).toReal() == real);

  // Hex texts of numbers read back, at every padding.
  const auto unsignedValue = static_cast<std::uint32_t>(integer);
  const int minDigits = static_cast<unsigned char>(bytes[0]) % 12;
  const std::string hex = formatHexText(unsignedValue, minDigits);
  FUZZ_CHECK(static_cast<int>(hex.size()) >= minDigits && hex.size() <= std::max<std::size_t>(8, minDigits));
  for (char c : hex) FUZZ_CHECK(isDigit(c) || (c >= 'A' && c <= 'F'));
  FUZZ_CHECK(parseHexText(hex) == unsignedValue);
  FUZZ_CHECK(parseHexText("$" + hex) == unsignedValue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkText(bytes);
  checkNumbers(bytes);
  return 0;
}
