// SPDX-License-Identifier: Apache-2.0
// Content hashes and the UIDs derived from them, so that the same input
// always gives the same identifiers and nothing depends on a clock or chance.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora::exchange {

using Sha256Digest = std::array<uint8_t, 32>;

// SHA-256 over a sequence of fields. Each field is taken with its length in
// front, so ("ab", "c") and ("a", "bc") hash differently.
class FieldHasher {
 public:
  FieldHasher();
  ~FieldHasher();
  FieldHasher(const FieldHasher&) = delete;
  FieldHasher& operator=(const FieldHasher&) = delete;

  FieldHasher& Add(const void* data, size_t size);
  FieldHasher& Add(std::string_view text) { return Add(text.data(), text.size()); }
  Sha256Digest Finish();

 private:
  void* context_;
};

// SHA-256 of plain bytes (no length prefix).
Sha256Digest Sha256(const void* data, size_t size);
std::string HexDigest(const Sha256Digest& digest);

// "2.25." followed by the decimal value of the digest's first 16 bytes read
// as a big-endian number: a UID of at most 44 characters.
std::string UidFromDigest(const Sha256Digest& digest);

}  // namespace pelmora::exchange
