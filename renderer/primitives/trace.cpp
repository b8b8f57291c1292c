// SPDX-License-Identifier: Apache-2.0
// What waveform and spectral traces share: creation, the expansion of
// samples to three columns each, and the curve painter.
#include "primitives/trace.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "primitives/grid_tables.h"
#include "pelmora/port.h"


namespace pelmora {

namespace {

// A cursor at `cursor` samples from the first; absent when negative or when
// its three columns would all lie right of the page.
int16_t CursorColumn(int x, int cursor) {
  if (cursor < 0) return kNoCursor;
  const int column = x + 3 * cursor;
  return column < kPageWidth ? static_cast<int16_t>(column) : kNoCursor;
}

}  // namespace

void CreateTraceObject(ObjectList& list, int32_t index, const TraceItem& item, const uint8_t* head,
                       const uint8_t* spectral, TraceBuffers* buffers) {
  DrawObject* slot = ListSlot(list, index);
  // The first sample must leave room for two samples inside the 2960; the
  // decoder refuses other files, so this only guards direct callers.
  const bool samplesFit = item.firstSample >= 0 && item.firstSample <= static_cast<int>(kSampleCount) - 2;
  if (!slot || !buffers || !head || !samplesFit) return;
  DrawObject& o = *slot;
  TraceData& t = o.trace;
  o.startRow = item.y;
  t.column = item.x;
  // Never address a sample beyond the 2960 of the sample areas and the block.
  const int count = std::min(std::max<int>(item.sampleCount, 2), static_cast<int>(kSampleCount) - item.firstSample);
  t.sampleCount = static_cast<int16_t>(count);
  t.firstSample = item.firstSample;
  t.referenceLevel = (item.flags & kTraceReference) ? item.referenceLevel : -1;
  // A trace 3 x 2960 columns wide passes the page edge, and one with a
  // negative column starts left of it: only the offsets on the page are
  // ever written.
  const int width = 3 * count;
  const int begin = std::max(0, -item.x);
  const int end = std::min(width, kPageWidth - item.x);
  t.clipBegin = static_cast<int16_t>(std::min(begin, width));
  t.clipEnd = static_cast<int16_t>(std::max(end, static_cast<int>(t.clipBegin)));
  t.afterSkip = 1;
  t.skipIndex = kLevelSkipEntries - 1;
  t.level = 255;
  t.gridRowIndex = kGridRowTypes - 1;
  t.cursor1Column = CursorColumn(item.x, item.cursor1);
  t.cursor2Column = CursorColumn(item.x, item.cursor2);
  t.hasGrid = (item.flags & kTraceNoGrid) ? 0 : 1;
  // The reference level keeps both of its rows: its skip entry moves one level down.
  for (int k = 0; k < kLevelSkipEntries; ++k) {
    const uint8_t v = kLevelSkipValues[k];
    t.skipTable[k] = (k > 0 && t.referenceLevel == v) ? static_cast<uint8_t>(v - 1) : v;
  }
  t.buffers = buffers;
  t.head = head;
  t.spectral = nullptr;
  o.rowCallback = WaveformFirstRow;
  o.state = kWaiting;
  // A spectral trace needs the whole block; without it the slot stays a
  // waveform trace (the decoder clears the spectral flags in that case).
  if ((item.flags & (kTraceCells | kTraceEnvelopes)) && spectral) {
    t.spectral = spectral;
    StartSpectralTrace(o, item);
  }
}

void FillTraceRow(const DrawObject& trace, uint8_t* row, uint8_t pixel) {
  const TraceData& t = trace.trace;
  if (t.clipBegin < t.clipEnd) std::memset(&row[t.column + t.clipBegin], pixel, t.clipEnd - t.clipBegin);
}

void SetTracePixel(const DrawObject& trace, uint8_t* row, int i, uint8_t pixel) {
  const TraceData& t = trace.trace;
  if (i >= t.clipBegin && i < t.clipEnd) row[t.column + i] = pixel;
}

void InterpolateSamples(const uint8_t* source, int n, uint8_t* out, int begin, int end) {
  if (n < 2) return;
  begin = std::max(begin, 0);
  end = std::min(end, 3 * n - 2);
  if (begin >= end) return;
  int q = begin / 3, r = begin % 3;
  int s0 = source[q];
  int d = q + 1 < n ? (source[q + 1] - s0) / 3 : 0;
  for (int j = begin; j < end; ++j) {
    *out++ = static_cast<uint8_t>(s0 + r * d);
    if (++r == 3) {
      r = 0;
      ++q;
      s0 = source[q];  // q <= n - 1 while j + 1 < 3n - 2
      d = q + 1 < n ? (source[q + 1] - s0) / 3 : 0;
    }
  }
}

uint8_t InterpolatedValue(const uint8_t* source, int n, int j) {
  const int q = j / 3;
  if (q >= n - 1) return source[n - 1];
  const int s0 = source[q];
  return static_cast<uint8_t>(s0 + (j % 3) * ((source[q + 1] - s0) / 3));
}

namespace {

// Whether the curve passes through level between neighbours p and v: it rises
// or falls through it, or lies flat on it (with flatAbove also flat at level + 1).
inline bool Crosses(int p, int v, int level, bool flatAbove) {
  return (p < level && level <= v) || (v < level && level <= p) || (v == level && p == level) ||
         (flatAbove && v == level + 1 && p == level + 1);
}

#if PELMORA_VECTOR_TYPES
using port::U8x16;

// Crossing masks of 16 neighbour pairs at once: lane k is non-zero where
// Crosses(p[k], v[k]). With lo = min and hi = max of a pair, a crossing is
// lo < level <= hi, or lo = hi = level.
inline U8x16 CrossingLanes(U8x16 p, U8x16 v, U8x16 level, bool flatAbove, U8x16 above) {
  const U8x16 lo = (p < v) ? p : v;
  const U8x16 hi = (p < v) ? v : p;
  U8x16 hit = (U8x16)((level <= hi) & ((lo < level) | (hi == level)));
  if (flatAbove) hit |= (U8x16)((p == above) & (v == above));
  return hit;
}

// Lanes of 0xFF or 0 as a 16-bit mask, lane 0 in bit 0: the top bit of each
// byte gathered by one multiplication per half.
inline uint32_t LaneBits(U8x16 lanes) {
  uint64_t half[2];
  std::memcpy(half, &lanes, sizeof half);
  constexpr uint64_t kTops = 0x8080808080808080ull, kGather = 0x0002040810204081ull;
  const uint32_t low = static_cast<uint32_t>(((half[0] & kTops) * kGather) >> 56);
  const uint32_t high = static_cast<uint32_t>(((half[1] & kTops) * kGather) >> 56);
  return low | high << 8;
}

// The crossings of the 16 pairs (pairs[k], pairs[k + 1]) as a mask, pair 0
// in bit 0. SSE2 (every x86-64) compares unsigned bytes through saturating
// subtraction and gathers the lanes in one instruction.
inline uint32_t CrossingBits(const uint8_t* pairs, U8x16 level, bool flatAbove, U8x16 above) {
#if PELMORA_SSE2
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 1));
  const __m128i l = reinterpret_cast<__m128i>(level), zero = _mm_setzero_si128();
  const __m128i lo = _mm_min_epu8(p, v), hi = _mm_max_epu8(p, v);
  const __m128i levelAtMostHi = _mm_cmpeq_epi8(_mm_subs_epu8(l, hi), zero);
  const __m128i loAtLeastLevel = _mm_cmpeq_epi8(_mm_subs_epu8(l, lo), zero);
  const __m128i hiIsLevel = _mm_cmpeq_epi8(hi, l);
  // level <= hi, and lo < level unless hi (so also lo) equals level.
  __m128i hit = _mm_andnot_si128(_mm_andnot_si128(hiIsLevel, loAtLeastLevel), levelAtMostHi);
  if (flatAbove) {
    const __m128i a = reinterpret_cast<__m128i>(above);
    hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(p, a), _mm_cmpeq_epi8(v, a)));
  }
  return static_cast<uint32_t>(_mm_movemask_epi8(hit));
#else
  U8x16 pv, vv;
  std::memcpy(&pv, pairs, sizeof pv);
  std::memcpy(&vv, pairs + 1, sizeof vv);
  return LaneBits(CrossingLanes(pv, vv, level, flatAbove, above));
#endif
}
#endif

}  // namespace

namespace {

// The pairs of a row: j from jb to je; before jm the left neighbour (and for
// jb < clipBegin both) lies left of the page and is computed alone.
struct PairSpan {
  int jb, jm, je;
};

bool TracePairs(const TraceData& t, PairSpan& span) {
  const int n = t.sampleCount;
  if (t.clipBegin >= t.clipEnd || n < 2) return false;
  // A crossing at j paints offsets j..j+2, so the crossings that reach the
  // page run from clipBegin - 2 to the last on-page offset.
  span.jb = std::max(0, t.clipBegin - 2);
  span.je = std::min(3 * n - 2, static_cast<int>(t.clipEnd));
  span.jm = std::min(span.je, std::max(span.jb + 1, t.clipBegin + 1));
  return true;
}

}  // namespace

void PrepareCurveBlocks(const DrawObject& trace, const uint8_t* values, CurveBlocks& b) {
  b.count = 0;
  b.next = 0;
  b.level = 256;
  std::memset(b.active, 0, sizeof b.active);
  const TraceData& t = trace.trace;
  PairSpan span;
  if (!TracePairs(t, span) || span.jm >= span.je) return;
  // Right neighbours of the pairs from jm on lie in columns [c0, c1), c0 >= 1.
  const int c0 = t.column + span.jm, c1 = t.column + span.je;
  const int first = c0 / 16, count = (c1 - 1) / 16 - first + 1;
  uint16_t byHigh[256] = {};
  for (int i = 0; i < count; ++i) {
    const int k = first + i;
    uint8_t lo = 255, hi = 0;
    for (int c = std::max(16 * k, c0) - 1; c < std::min(16 * k + 16, c1); ++c) {
      lo = std::min(lo, values[c]);
      hi = std::max(hi, values[c]);
    }
    b.low[i] = lo;
    b.high[i] = hi;
    ++byHigh[hi];
  }
  // Counting sort by highest value, descending (no allocation: this runs in the row loop).
  uint16_t start[256];
  for (int v = 255, at = 0; v >= 0; --v) {
    start[v] = static_cast<uint16_t>(at);
    at += byHigh[v];
  }
  for (int i = 0; i < count; ++i) b.order[start[b.high[i]]++] = static_cast<uint8_t>(i);
  b.firstBlock = static_cast<int16_t>(first);
  b.count = static_cast<uint8_t>(count);
}

void PaintCrossings(const DrawObject& trace, uint8_t* row, const uint8_t* values, const uint8_t* source, int level, uint8_t pixel,
                    bool flatAbove, CurveBlocks* blocks) {
  const TraceData& t = trace.trace;
  const int x = t.column, n = t.sampleCount;
  PairSpan span;
  if (!TracePairs(t, span)) return;
  const int jb = span.jb, jm = span.jm, je = span.je;
  const int firstColumn = x + t.clipBegin, lastColumn = x + t.clipEnd - 1;
  auto value = [&](int j) -> int { return j >= t.clipBegin ? values[x + j] : InterpolatedValue(source, n, j); };
  auto paint = [&](int j) {
    const int c0 = std::max(x + j, firstColumn), c1 = std::min(x + j + 2, lastColumn);
    for (int c = c0; c <= c1; ++c) row[c] = pixel;
  };
  // The first pair and those reaching left of the page one by one; from
  // there on both neighbours lie in the page-indexed values.
  int p = value(jb > 0 ? jb - 1 : 0);
  for (int j = jb; j < jm; ++j) {
    const int v = value(j);
    if (Crosses(p, v, level, flatAbove)) paint(j);
    p = v;
  }
  int j = jm;
#if PELMORA_VECTOR_TYPES
  // Most stretches of a row hold no crossing: sixteen pairs are tested at a
  // time and only those with a crossing are painted. Reads stay below x + je.
  // A level of 255 has no flat run above it (above would wrap to 0).
  const bool flat = flatAbove && level < 255;
  const U8x16 levels = U8x16{} + static_cast<uint8_t>(level);
  const U8x16 above = U8x16{} + static_cast<uint8_t>(level + 1);
  if (blocks && blocks->count) {
    CurveBlocks& b = *blocks;
    if (level > b.level) {
      b.next = 0;
      std::memset(b.active, 0, sizeof b.active);
    }
    b.level = static_cast<int16_t>(level);
    // A pair paints only at levels from its lower value less one (a flat
    // run above) to its higher value.
    while (b.next < b.count && b.high[b.order[b.next]] >= level) {
      const int i = b.order[b.next++];
      b.active[i >> 6] |= uint64_t{1} << (i & 63);
    }
    for (int w = 0; w < (b.count + 63) / 64; ++w) {
      for (uint64_t bits = b.active[w]; bits; bits &= bits - 1) {
        const int i = 64 * w + std::countr_zero(bits);
        if (level + 1 < b.low[i]) {
          b.active[w] &= ~(uint64_t{1} << (i & 63));  // the level only falls further
          continue;
        }
        const int j0 = 16 * (b.firstBlock + i) - x, j1 = j0 + 16;
        if (j0 >= jm && j1 <= je) {
          for (uint32_t m = CrossingBits(values + x + j0 - 1, levels, flat, above); m; m &= m - 1)
            paint(j0 + std::countr_zero(m));
        } else {
          for (int k = std::max(j0, jm); k < std::min(j1, je); ++k) {
            if (Crosses(values[x + k - 1], values[x + k], level, flatAbove)) paint(k);
          }
        }
      }
    }
    return;
  }
  for (; j + 16 <= je; j += 16) {
    for (uint32_t bits = CrossingBits(values + x + j - 1, levels, flat, above); bits; bits &= bits - 1)
      paint(j + std::countr_zero(bits));
  }
#endif
  for (; j < je; ++j) {
    if (Crosses(values[x + j - 1], values[x + j], level, flatAbove)) paint(j);
  }
}

}  // namespace pelmora
