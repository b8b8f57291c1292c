// SPDX-License-Identifier: Apache-2.0
// Waveform traces: the samples of the head record as a black curve over a
// dotted grid, walked from level 255 in the top row down to level 0. Each
// level takes two rows except the levels of the skip table, which take one,
// so a trace is 473 rows high. The phases switch by replacing rowCallback.
#include <algorithm>
#include <iterator>

#include "primitives/grid_tables.h"
#include "primitives/trace.h"

namespace pelmora {

namespace {

constexpr uint8_t kBlack = 0, kBlue = 1, kRed = 4;

const uint8_t* WaveSamples(const DrawObject& o) { return o.trace.head + kSampleAreaOffset + o.trace.firstSample; }

// The skip entry in use; out of range reads as 256, which no level equals.
int SkipLevel(const TraceData& t) {
  return t.skipIndex >= 0 && t.skipIndex < kLevelSkipEntries ? t.skipTable[t.skipIndex] : 256;
}

constexpr bool Ascending(const int16_t* offsets, int count) {
  for (int k = 1; k < count; ++k) {
    if (offsets[k] <= offsets[k - 1]) return false;
  }
  return true;
}
static_assert(Ascending(kDotPatternA, std::size(kDotPatternA)) && Ascending(kDotPatternB, std::size(kDotPatternB)));

// Dots of a grid row, on the page. The dotted line (type 1) has a dot at
// every offset i with i mod 4 = 0 or 1 across the trace's whole width, as the
// spectral frame lines do; the dot patterns (types 2 and 3, 151 or 31 dots)
// end within their 1792 bits.
void PaintGridRow(const DrawObject& o, uint8_t* row, uint8_t type) {
  const TraceData& t = o.trace;
  const int begin = t.clipBegin, end = t.clipEnd;
  if (type == 1) {
    for (int i = begin; i < end; ++i) {
      if ((i & 3) <= 1) row[t.column + i] = kBlue;
    }
  } else if (type == 2 || type == 3) {
    const int16_t* const dots = type == 2 ? kDotPatternA : kDotPatternB;
    const int16_t* const last = dots + (type == 2 ? std::size(kDotPatternA) : std::size(kDotPatternB));
    static_assert(kDotPatternA[150] < kDotPatternBits && kDotPatternB[30] < kDotPatternBits);
    for (const int16_t* at = std::lower_bound(dots, last, begin); at < last && *at < end; ++at) {
      row[t.column + *at] = kBlue;
    }
  }
}

void PaintCursor(uint8_t* row, int16_t column) {
  if (column == kNoCursor) return;
  const int c0 = std::max<int>(column, 0), c1 = std::min(column + 2, kPageWidth - 1);
  for (int c = c0; c <= c1; ++c) row[c] = kBlack;
}

void PaintWaveRow(DrawObject& o, uint8_t* row) {
  TraceData& t = o.trace;
  const int level = t.level;
  if (t.referenceLevel >= 0 && t.referenceLevel == level) {
    FillTraceRow(o, row, kBlack);  // the reference line replaces grid and curve in its rows
  } else {
    if (t.hasGrid) PaintGridRow(o, row, kGridRowTable[kGridRowTypes - 1 - t.gridRowIndex]);
    PaintCrossings(o, row, t.buffers->curve, WaveSamples(o), level, kBlack, t.afterSkip != 0, &t.buffers->curveBlocks);
  }
  if (--t.gridRowIndex < 0) t.gridRowIndex = kGridRowTypes - 1;
  PaintCursor(row, t.cursor1Column);
  PaintCursor(row, t.cursor2Column);
}

// Black pixels in the columns of highlighted samples turn red.
void PaintHighlights(const DrawObject& o, uint8_t* row) {
  const TraceData& t = o.trace;
  if (t.clipBegin >= t.clipEnd) return;
  const uint8_t* bits = t.head + kHighlightAreaOffset;
  const int kEnd = (t.clipEnd + 2) / 3;  // sampleCount at most, so the bit index stays below 2960
  for (int k = t.clipBegin / 3; k < kEnd; ++k) {
    const int i = t.firstSample + k;
    if (!(bits[i >> 3] & (0x80 >> (i & 7)))) continue;
    const int c0 = std::max<int>(3 * k, t.clipBegin), c1 = std::min(3 * k + 3, static_cast<int>(t.clipEnd));
    for (int c = t.column + c0; c < t.column + c1; ++c) {
      if (row[c] == kBlack) row[c] = kRed;
    }
  }
}

void WaveSecond(DrawObject& o, uint8_t* row);
void WaveHold(DrawObject& o, uint8_t* row);
void WaveStep(DrawObject& o, uint8_t* row);
void WaveBottom(DrawObject& o, uint8_t* row);
void WaveFinal(DrawObject& o, uint8_t* row);

void HoldWork(DrawObject& o, uint8_t* row) {
  PaintWaveRow(o, row);
  o.trace.afterSkip = 0;
}

void BottomWork(DrawObject& o, uint8_t* row) {
  PaintWaveRow(o, row);
  PaintHighlights(o, row);
  o.trace.afterSkip = 0;
}

void WaveSecond(DrawObject& o, uint8_t* row) {
  TraceData& t = o.trace;
  if (t.level == SkipLevel(t)) {
    --t.skipIndex;
    t.afterSkip = 1;
    --t.level;
    PaintWaveRow(o, row);
    t.afterSkip = 0;
    o.rowCallback = WaveStep;
  } else {
    PaintWaveRow(o, row);
    PaintHighlights(o, row);
    --t.level;
    o.rowCallback = WaveHold;
  }
}

void WaveHold(DrawObject& o, uint8_t* row) {
  HoldWork(o, row);
  o.rowCallback = WaveStep;
}

// A skip level keeps the one row Hold gave it; the next level takes this row,
// drawn with the after-skip rule so a flat run at the skipped level shows.
void WaveStep(DrawObject& o, uint8_t* row) {
  TraceData& t = o.trace;
  if (t.level == SkipLevel(t)) {
    --t.skipIndex;
    t.afterSkip = 1;
    --t.level;
    if (t.level == 0) {
      BottomWork(o, row);
      o.rowCallback = WaveFinal;
    } else {
      HoldWork(o, row);
      o.rowCallback = WaveStep;
    }
  } else {
    PaintWaveRow(o, row);
    --t.level;
    o.rowCallback = t.level == 0 ? WaveBottom : WaveHold;
  }
}

void WaveBottom(DrawObject& o, uint8_t* row) {
  BottomWork(o, row);
  o.rowCallback = WaveFinal;
}

void WaveFinal(DrawObject& o, uint8_t* row) {
  TraceData& t = o.trace;
  if (SkipLevel(t) != t.level) {
    PaintWaveRow(o, row);
    PaintHighlights(o, row);
  }
  o.state = kIdle;
}

}  // namespace

void WaveformFirstRow(DrawObject& o, uint8_t* row) {
  TraceData& t = o.trace;
  // Only the on-page values are kept, at their page columns.
  if (t.clipBegin < t.clipEnd) {
    InterpolateSamples(WaveSamples(o), t.sampleCount, &t.buffers->curve[t.column + t.clipBegin], t.clipBegin,
                       t.clipEnd);
  }
  PrepareCurveBlocks(o, t.buffers->curve, t.buffers->curveBlocks);
  PaintWaveRow(o, row);
  t.afterSkip = 0;
  PaintHighlights(o, row);
  o.rowCallback = WaveSecond;
}

}  // namespace pelmora
