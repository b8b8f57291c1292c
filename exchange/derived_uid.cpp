// SPDX-License-Identifier: Apache-2.0
#include "exchange/derived_uid.h"

#include <openssl/evp.h>

#include <algorithm>
#include <new>

namespace pelmora::exchange {

namespace {
EVP_MD_CTX* Context(void* p) { return static_cast<EVP_MD_CTX*>(p); }
}  // namespace

// Throws when the hash cannot be started, so a constructed hasher is ready for Add.
FieldHasher::FieldHasher() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(Context(context_), EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

FieldHasher::~FieldHasher() { EVP_MD_CTX_free(Context(context_)); }

FieldHasher& FieldHasher::Add(const void* data, size_t size) {
  uint8_t length[8];
  // Writes the length lowest byte first on every platform: 258 gives 2, 1, then six zeros.
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * i));
  EVP_DigestUpdate(Context(context_), length, sizeof length);
  // An empty field still adds its length, and its data may be null.
  if (size) EVP_DigestUpdate(Context(context_), data, size);
  return *this;
}

Sha256Digest FieldHasher::Finish() {
  Sha256Digest digest{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(Context(context_), digest.data(), &size);
  EVP_DigestInit_ex(Context(context_), EVP_sha256(), nullptr);
  return digest;
}

Sha256Digest Sha256(const void* data, size_t size) {
  Sha256Digest digest{};
  unsigned int length = 0;
  EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr);
  return digest;
}

std::string HexDigest(const Sha256Digest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t b : digest) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

std::string UidFromDigest(const Sha256Digest& digest) {
  // Long division of the 128-bit number by 10, one byte at a time.
  std::array<uint8_t, 16> number;
  std::copy(digest.begin(), digest.begin() + 16, number.begin());
  std::string digits;
  bool zero = false;
  // Each pass divides the number by 10 and yields one digit, lowest first: 258 leaves 25 and gives
  // 8, then 5, then 2. A number of zero still passes once and gives "0".
  while (!zero) {
    unsigned remainder = 0;
    zero = true;
    for (uint8_t& b : number) {
      // At most 9 * 256 + 255 = 2559, so the quotient fits a byte.
      const unsigned value = remainder * 256 + b;
      b = static_cast<uint8_t>(value / 10);
      remainder = value % 10;
      if (b) zero = false;
    }
    digits += static_cast<char>('0' + remainder);
  }
  std::reverse(digits.begin(), digits.end());
  return "2.25." + digits;
}

}  // namespace pelmora::exchange
