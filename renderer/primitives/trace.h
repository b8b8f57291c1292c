// Waveform and spectral traces.
#pragma once
#include <cstdint>

namespace pelmora {

struct DrawObject;
struct RenderContext;
struct TraceItem;
struct TraceBuffers;

constexpr int kLevelSkipEntries = 40;
constexpr int16_t kNoCursor = INT16_MIN;  // a cursor column that is absent
constexpr int kWaveformTraceRows = 473;
constexpr int kSpectralTraceRows = 468;
constexpr int kCaption1RowOffset = 478, kCaption2RowOffset = 528;
constexpr uint8_t kCaptionTextFlags = 0x1D;

// Trace item flags.
constexpr uint8_t kTraceReference = 0x04, kTraceNoGrid = 0x08, kTraceCells = 0x10, kTraceGreyRamp = 0x20,
                  kTraceEnvelopes = 0x40, kTraceWaveform = 0x80;

struct TraceData {
  int16_t column;
  int16_t sampleCount;     // limited so that first sample + count <= 2960
  int16_t referenceLevel;  // -1 when absent; scaled to 0..233 on spectral traces
  int16_t firstSample;
  // Offsets [clipBegin, clipEnd) of the trace's 3 x sampleCount columns lie
  // on the page; every write of the trace stays inside them (cursors aside,
  // which are clipped to the page on their own).
  int16_t clipBegin, clipEnd;
  // waveform state
  uint8_t afterSkip;
  int16_t skipIndex;
  uint8_t level;
  int16_t gridRowIndex;
  int16_t cursor1Column;  // kNoCursor when absent
  int16_t cursor2Column;
  uint8_t hasGrid;
  uint8_t skipTable[kLevelSkipEntries];
  // spectral state
  uint8_t showCells, showEnvelopes, showWaveform, curvesPending;
  int16_t rowCounter;
  uint8_t cellByte;
  uint8_t rampBase;
  uint8_t hasFrameLine;
  TraceBuffers* buffers;  // this trace's own curve buffers and staged row
};

// Creates the trace of one slot at ctx.traceIndex and its two captions at
// ctx.textIndex; an empty slot (x = y = 0) creates nothing. A slot in use
// advances the trace index by 1 and the text index by 2.
void CreateTrace(RenderContext& ctx, const TraceItem& item);
// Gives a trace created by CreateTrace the state and first phase of a spectral trace.
void StartSpectralTrace(DrawObject& trace, const TraceItem& item);

// The caption text at offset from the caption area: a NUL-terminated string
// inside the head record, or an empty text when it would start or run outside it.
const uint8_t* CaptionText(const RenderContext& ctx, int16_t offset);

// n >= 2 samples give 3n - 2 values: s0, s0 + d, s0 + 2d for each pair of
// neighbours (d = (s1 - s0) / 3, truncated towards 0), then the last sample.
// Writes values [begin, end) (clamped to 0..3n - 2) to out[0 .. end - begin).
void InterpolateSamples(const uint8_t* source, int n, uint8_t* out, int begin, int end);
// Value j of the same interpolation, computed alone.
uint8_t InterpolatedValue(const uint8_t* source, int n, int j);

// Paints the curve of one trace through level into the current row: 3 pixels
// from column x + j wherever value j - 1 and value j rise through, fall
// through or lie flat at the level (with flatAbove also flat at level + 1).
// values is page-column indexed (value j at values[x + j]) and holds the
// trace's on-page values; source supplies the few values left of the page.
void PaintCrossings(const DrawObject& trace, const uint8_t* values, const uint8_t* source, int level, uint8_t pixel,
                    bool flatAbove);

// Fills the trace's on-page columns of the current row with pixel.
void FillTraceRow(const DrawObject& trace, uint8_t pixel);
// Stores pixel at offset i from the trace's column when that offset is on the page.
void SetTracePixel(const DrawObject& trace, int i, uint8_t pixel);

// The first row operation of a waveform trace.
void WaveformFirstRow(DrawObject& trace);

}  // namespace pelmora
