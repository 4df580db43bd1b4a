/*
 * Thin wrappers over the Sha256 class: one-shot hashing of bytes or text, and the digest as hex,
 * two digits per byte with the high nibble first.
 */
#include "Sha256.h"

void Sha256::update(std::string_view bytes) {
  update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

std::string digestHex(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (const std::uint8_t byte : digest) {
    // 0xAB becomes "a" and then "b".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) { return digestHex(sha256(bytes)); }

std::string sha256Hex(std::string_view bytes) {
  return sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
