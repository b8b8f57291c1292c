// SPDX-License-Identifier: Apache-2.0
// Where output bytes go: a file being written, a buffer in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace pelmora {

// Receives output bytes in order; returns false when they could not be kept.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;

}  // namespace pelmora
