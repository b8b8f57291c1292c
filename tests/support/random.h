// SPDX-License-Identifier: Apache-2.0
// A small deterministic generator (xorshift32) for generated reports: the
// same sequence on every machine.
#pragma once
#include <cstdint>

namespace pelmora::testing {

struct Random {
  uint32_t state;
  explicit Random(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

}  // namespace pelmora::testing
