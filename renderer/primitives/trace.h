// Waveform and spectral traces.
#pragma once
#include <cstdint>

namespace pelmora {

struct DrawObject;
struct RenderContext;
struct TraceItem;
struct TraceBuffers;

constexpr int kLevelSkipEntries = 40;

struct TraceData {
  int16_t column;
  int16_t sampleCount;  // limited so that first sample + count <= 2960
  int16_t referenceLevel;  // -1 when absent
  int16_t firstSample;
  // waveform state
  uint8_t afterSkip;
  int16_t skipIndex;
  uint8_t level;
  int16_t gridRowIndex;
  int16_t cursor1Column;  // -1 when absent (a page column is never negative)
  int16_t cursor2Column;
  uint8_t hasGrid;
  uint8_t skipTableValid;
  uint8_t skipTable[kLevelSkipEntries];
  // spectral state
  uint8_t showCells, showEnvelopes, showWaveform, curvesPending;
  int16_t rowCounter;
  uint8_t cellByte;
  uint8_t rampBase;
  uint8_t hasFrameLine;
  TraceBuffers* buffers;  // this trace's own curve buffers and staged row
};


void CreateTrace(RenderContext& ctx, const TraceItem& item);
void StartSpectralTrace(DrawObject& trace, const TraceItem& item);
// n samples -> 3n - 2 values into buffer (n >= 2).
void InterpolateSamples(const uint8_t* source, int n, uint8_t* buffer);

}  // namespace pelmora
