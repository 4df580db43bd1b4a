// SHA-256 through CNG (bcrypt.dll), which every supported Windows has.
#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "Sha256.h"

// Owns the CNG algorithm provider and the hash object made from it. The destructor destroys the
// hash before closing its provider, and releases each only if it was created.
struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  // Setup stops at the first failing call (a negative NTSTATUS). State's destructor then releases
  // whatever had been opened.
  if (BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0 ||
      BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0) < 0)
    throw std::runtime_error("CNG refused SHA-256");
}

Sha256::~Sha256() noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  // CNG takes at most 4 GB a call.
  constexpr std::size_t kLargestPiece = 1u << 30;
  for (std::size_t offset = 0; offset < bytes.size(); offset += kLargestPiece) {
    const std::size_t piece = std::min(kLargestPiece, bytes.size() - offset);
    // The cast is needed because BCryptHashData takes a non-const pointer.
    BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes.data() + offset), static_cast<ULONG>(piece), 0);
  }
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  // The hash object is finished into the digest array at its full size.
  BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  return digest;
}
