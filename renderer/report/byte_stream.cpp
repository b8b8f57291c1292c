// SPDX-License-Identifier: Apache-2.0
// The one bounds-checked read of outside bytes: reports, fonts and pictures.
#include "report/byte_stream.h"

#include <cstring>

namespace pelmora {

uint32_t ReadBytes(ByteStream& stream, void* dst, uint32_t length) {
  if (stream.position >= stream.end) return 0;
  const uint32_t available = stream.end - stream.position;
  const uint32_t n = length < available ? length : available;
  if (n > 0) std::memcpy(dst, stream.base + stream.position, n);
  stream.position += n;
  return n;
}

}  // namespace pelmora
