// SHA-256 through libcrypto's EVP interface.
#include <openssl/evp.h>

#include <stdexcept>

#include "Sha256.h"

// Owns the EVP digest context. Its destructor frees the context even when the constructor throws
// after allocating it, because state_ is already built by then.
struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("libcrypto refused SHA-256");
}

Sha256::~Sha256() noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  // An empty span skips the call, so an empty span's data pointer never reaches libcrypto.
  if (!bytes.empty()) EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  // libcrypto writes the digest length into `length`; the array is returned whole.
  EVP_DigestFinal_ex(state_->context, digest.data(), &length);
  return digest;
}
