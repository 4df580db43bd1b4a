// SHA-256 through the system's own cryptography (CNG, bcrypt.dll, on every Windows since Vista):
// the program stays one file.

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <vector>

#include "ImageDigest.h"

namespace {

constexpr ULONG kDigestBytes = 32;

// The digest, or false where the system refuses a step.
bool sha256Of(std::span<const std::uint8_t> bytes, UCHAR (&digest)[kDigestBytes]) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) return false;
  DWORD objectLength = 0;
  ULONG got = 0;
  bool done = false;
  if (BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength),
                        sizeof objectLength, &got, 0) >= 0) {
    // Older systems want the hash object's memory from the caller.
    std::vector<UCHAR> object(objectLength);
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCryptCreateHash(algorithm, &hash, object.data(), objectLength, nullptr, 0, 0) >= 0) {
      done = BCryptHashData(hash, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(bytes.size()), 0) >= 0 &&
             BCryptFinishHash(hash, digest, kDigestBytes, 0) >= 0;
      BCryptDestroyHash(hash);
    }
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return done;
}

}  // namespace

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
  UCHAR digest[kDigestBytes];
  if (!sha256Of(bytes, digest)) return "unknown";
  std::string hex;
  char pair[3];
  for (const UCHAR byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}
