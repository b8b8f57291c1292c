// SPDX-License-Identifier: Apache-2.0
// Encodes pictures into GPH bytes (four-byte header, then run-length rows
// with 255-chains), and decodes them back for checks and previews.
#pragma once
#include <cstdint>
#include <vector>

namespace pelmora::testing {

enum class GphCoding : uint8_t {
  kPlain,       // values are colour codes 0..7
  kTwoColour,   // values are slots 0..1
  kFourColour,  // values are slots 0..3
};

struct GphPicture {
  int width = 0;   // 0..4095
  int height = 0;  // 0..4095
  GphCoding coding = GphCoding::kPlain;
  uint8_t codeA = 0;  // colour code of slot 1 (slot codings)
  uint8_t codeB = 0;  // colour code of slot 2 (four-colour)
  std::vector<uint8_t> values;  // width x height, row by row, top row first
};

// The four header bytes.
std::vector<uint8_t> GphHeader(int width, int height, GphCoding coding, uint8_t codeA, uint8_t codeB);

// A 255-chain holding value: 255 repeated while the rest is 255 or more, then the rest.
void AppendByteChain(std::vector<uint8_t>& out, uint32_t value);

// One row: its byte count (a 255-chain) and one code byte per run (plus a
// chain for long runs). Values above the coding's range are masked.
std::vector<uint8_t> EncodeGphRow(GphCoding coding, const uint8_t* values, int count);

// Header and every row; values must hold width x height entries.
std::vector<uint8_t> EncodeGph(const GphPicture& picture);

// The inverse of EncodeGph for well-formed bytes: pixel values after the
// slot and colour-code mapping (white 7 where a row paints nothing). Returns
// false for bytes that are cut short or whose rows overrun the width.
bool DecodeGph(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint8_t>& pixels);

}  // namespace pelmora::testing
