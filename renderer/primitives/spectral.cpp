// SPDX-License-Identifier: Apache-2.0
// Spectral traces: an opaque panel of 468 rows, 156 intensity cells of 3 x 3
// pixels per sample from the spectral block, framed by dotted lines with
// scale ticks, with a reference line and up to three curves on top. The row
// counter runs from 467 (top) to 0; a row's level is row counter / 2.
#include <algorithm>
#include <cstring>

#include "primitives/trace.h"
#include "pelmora/port.h"

namespace pelmora {

namespace {

constexpr uint8_t kBlack = 0, kBlue = 1, kGreen = 2;
constexpr uint8_t kGreyRampBase = 8, kColourRampBase = 24;
constexpr int kTopRow = kSpectralTraceRows - 1;
constexpr int kTopCellByte = kSpectralColumnBytes - 1;

const uint8_t* Block(const DrawObject& o) { return o.trace.spectral; }
const uint8_t* EnvelopeA(const DrawObject& o) { return Block(o) + o.trace.firstSample; }
const uint8_t* EnvelopeB(const DrawObject& o) { return Block(o) + kSampleCount + o.trace.firstSample; }
const uint8_t* WaveSamples(const DrawObject& o) { return o.trace.head + kSampleAreaOffset + o.trace.firstSample; }

// Stages both nibbles of the current cell byte of every on-page sample into
// the 3 staged pixels of its columns: the low nibble for the next three rows
// (staged), the high nibble for the three after (stagedHigh), so that each
// cell byte is read once. CreateTraceObject made this a spectral trace only
// with the whole block present and first sample + count <= 2960, so the
// cell byte read stays inside the block.
void StageCells(DrawObject& o) {
  const TraceData& t = o.trace;
  if (t.clipBegin >= t.clipEnd) return;
  const uint8_t* columns = Block(o) + kSpectralColumnsOffset;
  uint8_t* const low = t.buffers->staged;
  uint8_t* const high = t.buffers->stagedHigh;
  auto cells = [&](int k) { return columns[(t.firstSample + k) * kSpectralColumnBytes + t.cellByte]; };
  auto stage = [&](int k) {  // the on-page columns of sample k
    const uint8_t c = cells(k);
    const int c0 = std::max<int>(3 * k, t.clipBegin), c1 = std::min(3 * k + 3, static_cast<int>(t.clipEnd));
    for (int i = t.column + c0; i < t.column + c1; ++i) {
      low[i] = static_cast<uint8_t>(t.rampBase + (c & 0x0F));
      high[i] = static_cast<uint8_t>(t.rampBase + (c >> 4));
    }
  };
  const int kBegin = t.clipBegin / 3, kEnd = (t.clipEnd + 2) / 3;
  // Samples whose three columns all lie on the page need no clipping.
  const int whole0 = (t.clipBegin + 2) / 3, whole1 = t.clipEnd / 3;
  if (whole0 >= whole1) {
    for (int k = kBegin; k < kEnd; ++k) stage(k);
    return;
  }
  for (int k = kBegin; k < whole0; ++k) stage(k);
  const int at = t.column + 3 * whole0;
  for (int k = whole0; k < whole1; ++k) {
    const uint8_t c = cells(k);
    const auto l = static_cast<uint8_t>(t.rampBase + (c & 0x0F)), h = static_cast<uint8_t>(t.rampBase + (c >> 4));
    uint8_t* const lo = low + at + 3 * (k - whole0);
    uint8_t* const hi = high + at + 3 * (k - whole0);
    lo[0] = lo[1] = lo[2] = l;
    hi[0] = hi[1] = hi[2] = h;
  }
  for (int k = whole1; k < kEnd; ++k) stage(k);
}

// The high nibbles staged with the low ones take over the staged row.
void StageHighCells(DrawObject& o) {
  const TraceData& t = o.trace;
  if (t.clipBegin >= t.clipEnd) return;
  const int begin = t.column + t.clipBegin, end = t.column + t.clipEnd;
  std::memcpy(t.buffers->staged + begin, t.buffers->stagedHigh + begin, static_cast<size_t>(end - begin));
}

// Columns [begin, end) of the row take the staged pixels that differ from base.
void OverlayCells(const uint8_t* staged, uint8_t* row, int begin, int end, uint8_t base) {
  int c = begin;
#if PELMORA_VECTOR_TYPES
  using port::U8x16;
  const U8x16 bases = U8x16{} + base;
  for (; c + 16 <= end; c += 16) {
    U8x16 cells, pixels;
    std::memcpy(&cells, staged + c, sizeof cells);
    std::memcpy(&pixels, row + c, sizeof pixels);
    pixels = (cells != bases) ? cells : pixels;
    std::memcpy(row + c, &pixels, sizeof pixels);
  }
#endif
  for (; c < end; ++c) {
    if (staged[c] != base) row[c] = staged[c];
  }
}

void PaintFrame(const DrawObject& o, uint8_t* row, int r) {
  const TraceData& t = o.trace;
  const int w = 3 * t.sampleCount;
  if (r == kTopRow || r == 0) {
    if (!t.hasFrameLine) return;
    for (int i = t.clipBegin; i < t.clipEnd; ++i) {
      if (i % 4 == 0 || i % 4 == 3) row[t.column + i] = kBlue;
    }
    return;
  }
  if (r % 4 == 0 || r % 4 == 3) {  // dotted sides, two rows on, two off
    SetTracePixel(o, row, 0, kBlue);
    SetTracePixel(o, row, w - 1, kBlue);
  }
  // Ticks divide the height into eight parts of 58.5 rows.
  if ((r + 1) * 10 % 585 < 10) {
    for (int d = 1; d <= 21 && d < w - 1; d += 4) {
      SetTracePixel(o, row, d, kBlue);
      SetTracePixel(o, row, d + 1, kBlue);
      SetTracePixel(o, row, w - 1 - d, kBlue);
      SetTracePixel(o, row, w - 2 - d, kBlue);
    }
  }
}

void PaintSpectrumRow(DrawObject& o, uint8_t* row) {
  TraceData& t = o.trace;
  const int r = t.rowCounter, level = r / 2;
  FillTraceRow(o, row, t.rampBase);  // white in either ramp
  PaintFrame(o, row, r);
  if (t.referenceLevel >= 0 && t.referenceLevel == level) FillTraceRow(o, row, kGreen);
  if (t.showCells && t.clipBegin < t.clipEnd) {
    // A staged value equal to the ramp base is a cell of intensity 0: it
    // leaves the ramp white, frame, ticks and reference line visible.
    OverlayCells(t.buffers->staged, row, t.column + t.clipBegin, t.column + t.clipEnd, t.rampBase);
  }
  TraceBuffers& b = *t.buffers;
  if (t.curvesPending) {
    if (t.clipBegin < t.clipEnd) {
      const int at = t.column + t.clipBegin;
      InterpolateSamples(EnvelopeA(o), t.sampleCount, &b.envelopeA[at], t.clipBegin, t.clipEnd);
      InterpolateSamples(EnvelopeB(o), t.sampleCount, &b.envelopeB[at], t.clipBegin, t.clipEnd);
      InterpolateSamples(WaveSamples(o), t.sampleCount, &b.curve[at], t.clipBegin, t.clipEnd);
    }
    PrepareCurveBlocks(o, b.envelopeA, b.envelopeABlocks);
    PrepareCurveBlocks(o, b.envelopeB, b.envelopeBBlocks);
    PrepareCurveBlocks(o, b.curve, b.curveBlocks);
    t.curvesPending = 0;
  }
  if (t.showEnvelopes) {
    PaintCrossings(o, row, b.envelopeA, EnvelopeA(o), level, kBlack, false, &b.envelopeABlocks);
    PaintCrossings(o, row, b.envelopeB, EnvelopeB(o), level, kBlack, false, &b.envelopeBBlocks);
  }
  if (t.showWaveform) PaintCrossings(o, row, b.curve, WaveSamples(o), level, kBlack, false, &b.curveBlocks);
  --t.rowCounter;
}

void Low2(DrawObject& o, uint8_t* row);
void Low3(DrawObject& o, uint8_t* row);
void High1(DrawObject& o, uint8_t* row);
void High2(DrawObject& o, uint8_t* row);
void High3(DrawObject& o, uint8_t* row);

void Low1(DrawObject& o, uint8_t* row) {
  StageCells(o);
  PaintSpectrumRow(o, row);
  o.rowCallback = Low2;
}

void Low2(DrawObject& o, uint8_t* row) {
  PaintSpectrumRow(o, row);
  o.rowCallback = Low3;
}

void Low3(DrawObject& o, uint8_t* row) {
  PaintSpectrumRow(o, row);
  o.rowCallback = High1;
}

void High1(DrawObject& o, uint8_t* row) {
  StageHighCells(o);
  PaintSpectrumRow(o, row);
  o.rowCallback = High2;
}

void High2(DrawObject& o, uint8_t* row) {
  PaintSpectrumRow(o, row);
  o.rowCallback = High3;
}

void High3(DrawObject& o, uint8_t* row) {
  PaintSpectrumRow(o, row);
  if (o.trace.cellByte == 0) {
    o.state = kIdle;
  } else {
    --o.trace.cellByte;
    o.rowCallback = Low1;
  }
}

}  // namespace

void StartSpectralTrace(DrawObject& o, const TraceItem& item) {
  TraceData& t = o.trace;
  o.rowCallback = Low1;
  t.showCells = (item.flags & kTraceCells) ? 1 : 0;
  t.showEnvelopes = (item.flags & kTraceEnvelopes) ? 1 : 0;
  t.showWaveform = (item.flags & kTraceWaveform) ? 1 : 0;
  t.curvesPending = 1;
  t.rowCounter = kTopRow;
  t.cellByte = kTopCellByte;
  t.rampBase = (item.flags & kTraceGreyRamp) ? kGreyRampBase : kColourRampBase;
  t.hasFrameLine = (item.flags & kTraceNoGrid) ? 0 : 1;
  if (t.referenceLevel >= 0) t.referenceLevel = static_cast<int16_t>(t.referenceLevel * 233 / 255);
}

}  // namespace pelmora
