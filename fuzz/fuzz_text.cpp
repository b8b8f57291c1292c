// SPDX-License-Identifier: Apache-2.0
// pelmora-fuzz-text: texts drawn with a fuzzed font file. The input is
//   byte 0     bits 0-2: which of the six fonts the file replaces (modulo 6),
//              bit 3: grey depth, bit 4: underline, bits 5-7: colour code
//   bytes 1-2  x of the text (little-endian, may lie off the page)
//   byte 3     length of the text
//   then       the text (code page 437 bytes, colour codes included)
//   the rest   the font file
// The text is set at that x and again across both page edges, in the face
// and weight of the replaced font, and the rows it covers are drawn.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_window.h"
#include "support/report_writer.h"

namespace {

const char* const kFontFiles[6] = {"COURNOR.FNT", "COURBLD.FNT", "GOTHNOR.FNT",
                                   "GOTHBLD.FNT", "COMPNOR.FNT", "COMPBLD.FNT"};
constexpr int16_t kTextRow = 400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int font = (data[0] & 7) % 6;
  const auto x = static_cast<int16_t>(data[1] | data[2] << 8);
  const size_t length = std::min<size_t>(data[3], size - 4);
  const std::string text(reinterpret_cast<const char*>(data + 4), length);
  const uint8_t* file = data + 4 + length;
  const auto fileSize = static_cast<uint32_t>(size - 4 - length);

  // Face in bits 0-1 (the six fonts are three faces, normal and bold).
  const uint8_t flags = static_cast<uint8_t>(font / 2 | (font % 2 ? 0x20 : 0) | (data[0] & 0x10 ? 0x40 : 0) |
                                             (data[0] >> 5) << 2);
  pelmora::testing::ReportWriter w;
  w.AddText(x, kTextRow, flags, text);
  w.AddText(0, kTextRow, flags, text);
  w.AddText(2380, kTextRow, flags, text);
  w.AddText(-10, kTextRow, flags, text);
  const std::vector<uint8_t> report = w.Build();

  pelmora::fuzz::WindowOptions options;
  options.eightBit = (data[0] & 8) == 0;
  options.firstRow = kTextRow;
  options.rows = 64;
  options.preloaded = pelmora::fuzz::NewPreloadedEntry(kFontFiles[font], file, fileSize, nullptr);
  pelmora::fuzz::RenderWindow(report.data(), report.size(), options);
  return 0;
}
