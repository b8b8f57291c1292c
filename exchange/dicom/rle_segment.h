// SPDX-License-Identifier: Apache-2.0
// One segment of a DICOM RLE Lossless frame (one sample plane), coded a row
// at a time from runs of equal samples instead of sample by sample. The bytes
// are those of DCMTK's DcmRLEEncoder (padded to even) fed the same samples
// and flushed after every row, so that a row never runs into the next:
// - a run of 3 or more samples, or of 2 that ends the row, is a replicate
//   run (count byte 257 - n, then the sample), in pieces of 128; a piece of
//   one left over is written as a literal run of one;
// - other samples gather into literal runs (count byte n - 1, then the
//   samples) of at most 128, which end before each replicate run and at the
//   end of the row.
// A page of few colours is mostly long runs, so this costs a few operations
// a run where the byte-at-a-time coder costs several a sample.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmora::exchange {

// length samples of value, side by side in a row.
struct SampleRun {
  uint8_t value;
  uint32_t length;
};

// The runs of equal bytes of row[0, count), in order, into runs (cleared
// first). Neighbouring runs differ in value.
void FindRuns(const uint8_t* row, size_t count, std::vector<SampleRun>& runs);

class RleSegment {
 public:
  // Codes one row: the runs given, each value taken through map (256
  // entries) when map is not null. Neighbouring runs of the same sample
  // (two values that map to one) are one run.
  void AddRow(const SampleRun* runs, size_t count, const uint8_t* map = nullptr);
  // The segment's bytes, padded with a zero to an even count.
  size_t size() const { return bytes_.size() + (bytes_.size() & 1); }
  void CopyTo(uint8_t* out) const;

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> row_;  // one row's code before it is appended
};

}  // namespace pelmora::exchange
