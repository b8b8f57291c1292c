// SPDX-License-Identifier: Apache-2.0
#include "exchange/dicom/rle_segment.h"

#include <cstring>

namespace pelmora::exchange {

void FindRuns(const uint8_t* row, size_t count, std::vector<SampleRun>& runs) {
  runs.clear();
  size_t x = 0;
  while (x < count) {
    const uint8_t value = row[x];
    size_t end = x + 1;
    // Eight samples at a time: the first byte that differs ends the run.
    const uint64_t pattern = uint64_t(value) * 0x0101010101010101ull;
    for (;;) {
      if (end + 8 <= count) {
        uint64_t word;
        std::memcpy(&word, row + end, 8);
        if (const uint64_t differs = word ^ pattern) {
          end += size_t(__builtin_ctzll(differs) / 8);  // the bytes are in memory order (little-endian)
          break;
        }
        end += 8;
        continue;
      }
      while (end < count && row[end] == value) ++end;
      break;
    }
    runs.push_back({value, uint32_t(end - x)});
    x = end;
  }
}

void RleSegment::AddRow(const SampleRun* runs, size_t count, const uint8_t* map) {
  size_t samples = 0;
  for (size_t i = 0; i < count; ++i) samples += runs[i].length;
  if (row_.size() < 2 * samples) row_.resize(2 * samples);  // each piece is at most twice its samples
  uint8_t* p = row_.data();
  uint8_t* header = nullptr;  // the count byte of the literal run being gathered
  unsigned literal = 0;       // its samples so far
  const auto endLiteral = [&] {
    if (literal > 0) *header = uint8_t(literal - 1);
    literal = 0;
  };
  const auto literalSample = [&](uint8_t v) {
    if (literal == 0) header = p++;
    *p++ = v;
    if (++literal == 128) endLiteral();
  };
  size_t i = 0;
  while (i < count) {
    const uint8_t value = map ? map[runs[i].value] : runs[i].value;
    size_t length = runs[i].length;
    for (++i; i < count && (map ? map[runs[i].value] : runs[i].value) == value; ++i) length += runs[i].length;
    if (length >= 3 || (length == 2 && i == count)) {
      endLiteral();
      for (; length > 128; length -= 128) {
        *p++ = 0x81;  // 257 - 128
        *p++ = value;
      }
      *p++ = uint8_t(257 - length);  // one left over: 0, a literal run of one
      *p++ = value;
    } else {
      literalSample(value);
      if (length == 2) literalSample(value);
    }
  }
  endLiteral();
  bytes_.insert(bytes_.end(), row_.data(), p);
}

void RleSegment::CopyTo(uint8_t* out) const {
  if (!bytes_.empty()) std::memcpy(out, bytes_.data(), bytes_.size());
  if (bytes_.size() & 1) out[bytes_.size()] = 0;
}

}  // namespace pelmora::exchange
