// SPDX-License-Identifier: Apache-2.0
// Waveform and spectral traces.
#pragma once
#include <cstdint>

#include "engine/engine.h"
#include "report/records.h"

namespace pelmora {

constexpr int16_t kNoCursor = INT16_MIN;  // a cursor column that is absent
constexpr int kWaveformTraceRows = 473;
constexpr int kSpectralTraceRows = 468;
constexpr int kCaption1RowOffset = 478, kCaption2RowOffset = 528;
constexpr uint8_t kCaptionTextFlags = 0x1D;

// Fills element index of list with the trace of a slot in use (nothing when
// the list is absent, index lies outside it, buffers is null or the samples
// would not fit the sample areas). head is the head record, whose samples and
// highlight bits the trace draws; spectral the whole spectral block or null.
// A trace with cell or envelope flags and a block is a spectral trace.
void CreateTraceObject(ObjectList& list, int32_t index, const TraceItem& item, const uint8_t* head,
                       const uint8_t* spectral, TraceBuffers* buffers);
// Gives a trace made by CreateTraceObject the state and first phase of a spectral trace.
void StartSpectralTrace(DrawObject& trace, const TraceItem& item);

// n >= 2 samples give 3n - 2 values: s0, s0 + d, s0 + 2d for each pair of
// neighbours (d = (s1 - s0) / 3, truncated towards 0), then the last sample.
// Writes values [begin, end) (clamped to 0..3n - 2) to out[0 .. end - begin).
void InterpolateSamples(const uint8_t* source, int n, uint8_t* out, int begin, int end);
// Value j of the same interpolation, computed alone.
uint8_t InterpolatedValue(const uint8_t* source, int n, int j);

// Paints the curve of one trace through level into row: 3 pixels
// from column x + j wherever value j - 1 and value j rise through, fall
// through or lie flat at the level (with flatAbove also flat at level + 1).
// values is page-column indexed (value j at values[x + j]) and holds the
// trace's on-page values; source supplies the few values left of the page.
// With blocks (made by PrepareCurveBlocks from the same values, null: every
// pair is tested) only the blocks the level can reach are tested; the rows
// must then come with falling or equal levels, as traces walk them (a level
// that rises starts the blocks afresh).
void PaintCrossings(const DrawObject& trace, uint8_t* row, const uint8_t* values, const uint8_t* source, int level, uint8_t pixel,
                    bool flatAbove, CurveBlocks* blocks = nullptr);
// The blocks of the curve in values (as PaintCrossings takes them) once its
// on-page values are in place.
void PrepareCurveBlocks(const DrawObject& trace, const uint8_t* values, CurveBlocks& blocks);

// Fills the trace's on-page columns of the current row with pixel.
void FillTraceRow(const DrawObject& trace, uint8_t* row, uint8_t pixel);
// Stores pixel at offset i from the trace's column when that offset is on the page.
void SetTracePixel(const DrawObject& trace, uint8_t* row, int i, uint8_t pixel);

// The first row operation of a waveform trace.
void WaveformFirstRow(DrawObject& trace, uint8_t* row);

}  // namespace pelmora
