// SPDX-License-Identifier: Apache-2.0
// pelmora-fuzz-compose and pelmora-fuzz-structured: a report decoded and
// composed as RenderPage does, then a window of rows drawn from the start
// row of one of its objects, in the colour or the grey depth. The structured
// target adds the report-aware mutator of report_mutator.cpp.
#include <cstddef>
#include <cstdint>

#include "fuzz_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Depth and window come from the head record's bytes only: hashing a
  // whole spectral block every time would cost more than it brings.
  const uint32_t h = pelmora::fuzz::Hash(data, size < 4869 ? size : 4869);
  pelmora::fuzz::WindowOptions options;
  options.eightBit = (h & 1) != 0;
  options.choice = h >> 1;
  pelmora::fuzz::RenderWindow(data, size, options);
  return 0;
}
