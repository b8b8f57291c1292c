// Flate (zlib) compression of a whole buffer, as PDF streams carry it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/status.h"

namespace pelmora::exchange {

// Replaces out with the zlib stream of the bytes.
Status FlateCompress(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

}  // namespace pelmora::exchange
