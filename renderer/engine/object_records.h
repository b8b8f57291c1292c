// SPDX-License-Identifier: Apache-2.0
// The state records of the drawing objects, one kind each, that a
// DrawObject holds in its union. The creators in text/ and primitives/ fill
// them; their row operations read and advance them.
#pragma once
#include <cstdint>

#include "pelmora/render.h"
#include "report/byte_stream.h"

namespace pelmora {

// Glyph rows 0 to 49 that can ink a text object's row.
constexpr int kDrawnGlyphRows = 50;

struct TextData {
  const uint8_t* text;  // NUL-terminated, not owned; null draws nothing
  ByteStream font;      // copy of the chosen font's stream
  // Null, or for each byte of a pool text that is a colour code the number
  // of colour codes from it to the end of their run, so that a row steps
  // over a long run at once (only its last code counts).
  const uint16_t* codeRuns;
  // Made once by CreateTextObject, the same for every row: each row walks
  // only text[visibleBegin, tailBegin), the characters that can paint
  // somewhere other than column 2399, from visiblePen in visibleInk.
  // Characters wholly left of column 0 come before it; from tailBegin on
  // every character starts with the pen held at column 2399, so the tail's
  // only effect is the ink it leaves on that column, kept per glyph row.
  // The characters of [fastBegin, fastEnd) have all 32 pixels of their
  // glyph rows on the page (fastBegin = fastEnd when none has).
  uint32_t visibleBegin;
  uint32_t fastBegin;
  uint32_t fastEnd;
  uint32_t tailBegin;
  // Bit k set: glyph row k can paint a pixel (a visible character's ink,
  // the underline or the tail's ink); the rows of clear bits paint nothing.
  uint64_t inkRows;
  int16_t x;
  int16_t visiblePen;
  uint8_t flags;           // face, colour code, bold, underline
  uint8_t glyphRowOffset;  // 0, 4, ... 196
  uint8_t visibleInk;
  // Nibble k (low nibble first): 0 when the tail leaves column 2399 alone in
  // glyph row k, else the pixel value it leaves there plus 1.
  uint8_t tailInk[kDrawnGlyphRows / 2];
};

struct MarkerState {
  uint8_t patternRow;  // row index into MarkerShapes
  int16_t leftColumn;
  uint8_t rowsPainted; // 23: complete or absent
};

struct StrokeData {
  MarkerState markerA;
  int16_t markerBStartRow;
  MarkerState markerB;
  int16_t column;
  int16_t firstRow;
  int16_t endColumn;
  int16_t endRow;
  int16_t error;
  int16_t rows;
  int16_t quotient;
  int16_t remainder;
  int16_t firstRowCount;
  uint8_t colourByte;  // bits 5-7 direction class, bits 0-4 pixel value
};

// All the strokes of one line record in one object, so that the row loop
// calls it once a row instead of once a stroke. The strokes share their
// slope, direction and colour; strokes that also share their rows and
// their walk, in columns side by side, are one strand.
constexpr int kMaxLineStrands = 5;

// One strand of a bundle: the walk of its leftmost stroke, whose run is
// kept to columns low..high (the page, the end column and, for a stroke
// that entered its window across a side, that side: its first row is then
// painted as an ordinary row whose run starts outside the window), and
// `width` strokes more, one column apart each, whose runs and bounds are
// the same moved by 1..width columns.
struct LineStrand {
  int16_t column;  // where the run of the next row starts
  int16_t error;
  int16_t low, high;
  int16_t firstRow;
  int16_t endRow;
  int16_t width;
};

// An end marker of a bundle paints its 23 pattern rows on page rows
// firstRow to firstRow + 22 (firstRow kNoBundleMarker: none).
constexpr int16_t kNoBundleMarker = INT16_MIN;

struct BundleMarker {
  int16_t firstRow;
  int16_t leftColumn;
};

struct LineBundleData {
  BundleMarker markerA, markerB;
  // Rows on which every strand paints, no marker does and the object goes
  // on; other rows take the general path.
  int16_t plainFirstRow, plainLastRow;
  int16_t doneRow;  // the last row anything is painted
  int16_t rows;
  int16_t quotient;
  int16_t remainder;
  uint8_t markerAPattern, markerBPattern;  // first pattern rows
  uint8_t value;                           // pixel value
  uint8_t strandCount;
  // The first strand is the record's first stroke.
  LineStrand strands[kMaxLineStrands];
};

// Pictures, and the built-in label frame, which is one.
struct PictureData {
  int16_t column;
  int16_t leftSkip;
  int16_t visibleWidth;
  int16_t rowsLeft;
  ByteStream stream;  // bytes belong to the data file store or the built-in frame
  uint8_t mirrorMode;
  int16_t mirrorGap;
  uint8_t slots[4];
  uint8_t aheadNext;   // index of the next buffered byte
  uint8_t aheadCount;  // buffered bytes
  uint8_t ahead[4];
};

// A curve's neighbour pairs in blocks of 16, by the page column of the
// right neighbour (block k: columns 16k to 16k + 15), with the lowest and
// highest value each block's pairs touch. A trace walks its levels
// downwards, so a block can paint from the row whose level reaches its
// highest value until the level falls below its lowest less one: only the
// blocks in that range (the active ones) are tested on a row.
constexpr int kCurveBlocks = kPageWidth / 16;

struct CurveBlocks {
  uint8_t count;       // blocks in use, from firstBlock on; 0: none made
  uint8_t next;        // the next block of order to become active
  int16_t firstBlock;
  int16_t level;       // the level of the last row painted
  uint8_t low[kCurveBlocks], high[kCurveBlocks];  // by block - firstBlock
  uint8_t order[kCurveBlocks];                     // blocks by highest value, descending
  uint64_t active[(kCurveBlocks + 63) / 64];
};

// One page row wide each, indexed by page column.
struct TraceBuffers {
  uint8_t curve[kPageWidth];
  uint8_t envelopeA[kPageWidth];
  uint8_t envelopeB[kPageWidth];
  uint8_t staged[kPageWidth];
  uint8_t stagedHigh[kPageWidth];  // spectral cells of the next three rows
  CurveBlocks curveBlocks, envelopeABlocks, envelopeBBlocks;
};

constexpr int kLevelSkipEntries = 40;

struct TraceData {
  TraceBuffers* buffers;  // this trace's own curve buffers and staged row
  // Set when the trace is made: the head record (samples and highlight
  // bits) and the spectral block, null on a waveform trace.
  const uint8_t* head;
  const uint8_t* spectral;
  int16_t column;
  int16_t sampleCount;     // limited so that first sample + count <= 2960
  int16_t referenceLevel;  // -1 when absent; scaled to 0..233 on spectral traces
  int16_t firstSample;
  // Offsets [clipBegin, clipEnd) of the trace's 3 x sampleCount columns lie
  // on the page; every write of the trace stays inside them (cursors aside,
  // which are clipped to the page on their own).
  int16_t clipBegin, clipEnd;
  // waveform state
  int16_t skipIndex;
  int16_t gridRowIndex;
  int16_t cursor1Column;  // kNoCursor when absent
  int16_t cursor2Column;
  uint8_t afterSkip;
  uint8_t level;
  uint8_t hasGrid;
  uint8_t skipTable[kLevelSkipEntries];
  // spectral state
  uint8_t showCells, showEnvelopes, showWaveform, curvesPending;
  uint8_t cellByte;
  uint8_t rampBase;
  uint8_t hasFrameLine;
  int16_t rowCounter;
};

}  // namespace pelmora
