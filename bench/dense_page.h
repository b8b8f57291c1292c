// SPDX-License-Identifier: Apache-2.0
// The dense page of the benchmarks: every kind of drawing object in numbers
// well above what the samples hold. The same plan feeds the report writer
// (for RenderPage) and the QPainter peer, so both draw the same objects.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora::bench {

struct PlannedTrace {
  int x, y;
  int firstSample, sampleCount;
  uint8_t flags;  // 0x10 or 0x40 set: spectral
  int cursor;     // sample index of cursor 1, -1 for none
  std::string caption1, caption2;
  bool Spectral() const { return (flags & 0x50) != 0; }
};

struct PlannedText {
  int x, y;
  uint8_t flags;  // face in bits 0-1, colour code in bits 2-4, bold 0x20, underline 0x40
  std::string text;
};

struct PlannedLabel {
  int x, y;
  bool framed;
  std::string text;
};

struct PlannedPicture {
  int x, y;
  std::string name;  // one of the built-in pictures
  int width, height;
  uint8_t mirrorMode;
  int mirrorGap;
};

struct PlannedLine {
  int x1, y1, x2, y2;
  int thickness;   // 1..5
  int colourCode;  // 0..7
  uint8_t startMarker, endMarker;  // shapes 1..9, 0 none
};

struct DensePlan {
  std::vector<uint8_t> samples;    // the head record's 2960 waveform samples
  std::vector<uint8_t> spectral;   // the spectral block (236800 bytes)
  std::vector<PlannedTrace> traces;       // 12, of which 4 spectral
  std::vector<PlannedLabel> labels;       // 26
  std::vector<PlannedText> texts;         // 300 of 20 characters
  std::vector<PlannedPicture> pictures;   // 30
  std::vector<PlannedLine> lines;         // 600, all with markers
};

// Deterministic: the same plan on every call.
const DensePlan& DensePagePlan();
// The plan as report file bytes.
std::vector<uint8_t> DenseReportBytes();
// The dense report written once into the scratch folder; its path.
std::string DenseReportFile();

}  // namespace pelmora::bench
