/*
 * Hashes the bytes with OpenSSL's one-shot EVP_Digest and returns the SHA-256 as lowercase hex,
 * two characters a byte, or "unknown" when the digest fails.
 */
#include <openssl/evp.h>

#include <cstdio>

#include "ImageDigest.h"

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return "unknown";
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}
