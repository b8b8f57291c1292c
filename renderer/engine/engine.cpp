// SPDX-License-Identifier: Apache-2.0
// Object lists and the row loop: every row is cleared, painted by the active
// objects of the five lists in a fixed order, and written out.
#include "engine/engine.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "engine/pixels.h"
#include "pelmora/port.h"

#if PELMORA_SSE2 && PELMORA_VECTOR_TYPES
#define PELMORA_STREAM_ROWS 1
#endif

namespace pelmora {

DrawObject* NewObjectList(int32_t count) {
  if (count < 0) count = 0;
  auto* list = static_cast<DrawObject*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(DrawObject)));
  if (list) list[count].state = kEndMarker;
  return list;
}

void FreeObjectList(DrawObject* list) { std::free(list); }

int32_t* NewLiveIndex(int32_t count) {
  if (count < 0) count = 0;
  return static_cast<int32_t*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(int32_t)));
}

void FreeLiveIndex(int32_t* index) { std::free(index); }

int CompareStartRow(const DrawObject& a, const DrawObject& b) {
  return a.startRow < b.startRow ? -1 : (a.startRow > b.startRow ? 1 : 0);
}

// Stable, so objects of one list that start on the same row keep the order in
// which composition created them.
void SortObjectList(DrawObject* list, int32_t n) {
  if (!list || n < 2) return;
  std::stable_sort(list, list + n,
                   [](const DrawObject& a, const DrawObject& b) { return CompareStartRow(a, b) < 0; });
}

void ResetListCursors(RowLoop& loop) {
  for (int k = 0; k < kListKinds; ++k) {
    ObjectList& l = loop.lists[k];
    l.cursor = 0;
    l.walkEnd = (k == kLineList) ? std::clamp(loop.acceptedStrokes, 0, l.count) : l.count;
    l.liveCount = 0;
    l.frontier = 0;
  }
}

namespace {

// What one element does when the walk of a row reaches it.
enum class Visit { kStays, kNeverAgain, kStop };

inline Visit VisitElement(DrawObject& o, int16_t row, uint8_t* pixels, bool& painted) {
  if (o.state == kActive) {
    if (o.rowCallback) {
      o.rowCallback(o, pixels);
      painted = true;
    }
    return Visit::kStays;
  }
  if (o.startRow > row) return Visit::kStop;  // sorted: nothing later starts yet
  // Not Active and its start row is past: it is never called again.
  if (o.startRow < row) return Visit::kNeverAgain;
  if (o.rowCallback) {
    // Waiting becomes Active and runs from now on; an Idle element that a
    // creator filled but gave up on becomes Waiting and runs this row only.
    ++o.state;
    o.rowCallback(o, pixels);
    painted = true;
  }
  return Visit::kStays;
}

// The walk of one list with its live index: the elements reached before
// that may still paint, then those from the frontier on. It visits exactly
// the elements, in the order, of a walk over every element from the cursor
// that passes over those found never to paint again.
void WalkLive(ObjectList& l, int16_t row, uint8_t* pixels, bool& painted) {
  int32_t* const live = l.live;
  // Elements before the cursor are never walked again.
  int32_t k = 0;
  while (k < l.liveCount && live[k] < l.cursor) ++k;
  l.frontier = std::max(l.frontier, l.cursor);
  int32_t kept = 0;
  for (; k < l.liveCount; ++k) {
    const int32_t i = live[k];
#if PELMORA_VECTOR_TYPES
    // The objects miss the cache; the index says which come next.
    if (k + 2 < l.liveCount) PELMORA_PREFETCH(&l.items[live[k + 2]]);
#endif
    const Visit v = VisitElement(l.items[i], row, pixels, painted);
    if (v == Visit::kStop) {
      // The rest waits as it is, the frontier too.
      const int32_t rest = l.liveCount - k;
      if (kept != k) std::memmove(live + kept, live + k, static_cast<size_t>(rest) * sizeof *live);
      l.liveCount = kept + rest;
      return;
    }
    if (v == Visit::kStays) live[kept++] = i;
  }
  l.liveCount = kept;
  for (int32_t i = l.frontier; i < l.walkEnd; ++i) {
    const Visit v = VisitElement(l.items[i], row, pixels, painted);
    if (v == Visit::kStop) {
      l.frontier = i;
      return;
    }
    if (v == Visit::kStays) live[l.liveCount++] = i;
  }
  l.frontier = l.walkEnd;
}

// Whole rows by 16-byte moves. For a fill of a known 2400 bytes the
// compiler emits a string instruction, which is several times slower at
// this size than vector moves.
#if PELMORA_VECTOR_TYPES
using RowBlock = port::U8x16;
static_assert(kPageWidth % 32 == 0);

void FillRow(uint8_t* row, uint8_t value) {
  const RowBlock v = RowBlock{} + value;
  for (int i = 0; i < kPageWidth; i += 32) {
    std::memcpy(row + i, &v, sizeof v);
    std::memcpy(row + i + 16, &v, sizeof v);
  }
}

#else
void FillRow(uint8_t* row, uint8_t value) { std::memset(row, value, kPageWidth); }
#endif

}  // namespace

bool PaintRow(RowLoop& loop, int16_t row) {
  uint8_t* const pixels = loop.scanline;
  if (!loop.scanlineBlank) FillRow(pixels, kBackgroundPixel);
  // The cursor passes at most one finished element a row; it never passes the
  // EndMarker, which is not Idle.
  for (ObjectList& l : loop.lists) {
    if (l.items && l.items[l.cursor].state == kIdle) ++l.cursor;
  }
  // Lists are served in ListKind order: pictures, frames, traces, lines, texts.
  bool painted = false;
  for (ObjectList& l : loop.lists) {
    if (!l.items) continue;
    if (l.live) {
      WalkLive(l, row, pixels, painted);
      continue;
    }
    for (int32_t i = l.cursor; i < l.walkEnd; ++i) {
      if (VisitElement(l.items[i], row, pixels, painted) == Visit::kStop) break;
    }
  }
  // Only a row operation sets a mark; a row that none painted has none.
  loop.rowBlank = !painted;
  loop.scanlineBlank = !painted;
  return painted;
}

bool NothingLeftToPaint(const RowLoop& loop) {
  for (const ObjectList& l : loop.lists) {
    if (!l.items) continue;
    if (l.live ? (l.liveCount > 0 || l.frontier < l.walkEnd) : l.cursor < l.walkEnd) return false;
  }
  return true;
}

void RenderRow(RowLoop& loop, int16_t row) {
  if (PaintRow(loop, row)) {
    for (uint8_t& p : loop.scanline) p &= static_cast<uint8_t>(~kPaintMark);
  }
}

namespace {

// Grey level of any pixel byte: the low six bits go through MapToGrey, and
// the result is kept to four bits, so every byte gives a level 0..15.
constexpr uint8_t GreyLevel(uint8_t v) { return static_cast<uint8_t>(MapToGrey(v & 0x3F) & 0x0F); }

struct GreyPairTable {
  uint8_t byte[64 * 64];  // [left << 6 | right], six bits each
  constexpr GreyPairTable() : byte{} {
    for (int l = 0; l < 64; ++l) {
      for (int r = 0; r < 64; ++r) byte[l << 6 | r] = static_cast<uint8_t>(GreyLevel(l) << 4 | GreyLevel(r));
    }
  }
};
constexpr GreyPairTable kGreyPairs;

}  // namespace

void PackGreyRowPortable(const uint8_t* pixels, uint8_t* out) {
  for (uint32_t i = 0; i < kGreyRowBytes; ++i) {
    out[i] = kGreyPairs.byte[(pixels[2 * i] & 0x3F) << 6 | (pixels[2 * i + 1] & 0x3F)];
  }
}

#if PELMORA_VECTOR_TYPES
namespace {

// Sixteen pixels at a time with the compiler's vector types; the same levels
// as GreyLevel: v >= 8 gives (v + 8) & 15, v < 7 gives 15, v = 7 gives 0.
using port::I8x16;
using port::U8x16;
using port::U16x8;

inline I8x16 GreyLevels(I8x16 v) {
  v &= 0x3F;
  I8x16 g = (v + 8) & 0x0F;
  g |= (v < 7) & 0x0F;
  return g & ~((v == 7) & 0x0F);
}

// 32 pixels in, 16 bytes out: the left pixel of each pair in the high half.
inline void PackGreyBlock(const uint8_t* pixels, uint8_t* out) {
  I8x16 a, b;
  std::memcpy(&a, pixels, 16);
  std::memcpy(&b, pixels + 16, 16);
  // Little-endian lanes: a lane holds the left pixel's level in its low byte.
  U16x8 la = reinterpret_cast<U16x8>(GreyLevels(a));
  U16x8 lb = reinterpret_cast<U16x8>(GreyLevels(b));
  la = ((la << 4) | (la >> 8)) & 0xFF;
  lb = ((lb << 4) | (lb >> 8)) & 0xFF;
  const U8x16 packed = __builtin_shufflevector(reinterpret_cast<U8x16>(la), reinterpret_cast<U8x16>(lb), 0, 2, 4,
                                               6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  std::memcpy(out, &packed, 16);
}

}  // namespace

void PackGreyRow(const uint8_t* pixels, uint8_t* out) {
  if constexpr (std::endian::native != std::endian::little) {
    PackGreyRowPortable(pixels, out);
  } else {
    static_assert(kPageWidth % 32 == 0);
    for (int i = 0; i < kPageWidth; i += 32) PackGreyBlock(pixels + i, out + i / 2);
  }
}
#else
void PackGreyRow(const uint8_t* pixels, uint8_t* out) { PackGreyRowPortable(pixels, out); }
#endif

namespace {

// The raster is written once and not read again by the render, and a page
// is about the size of the last-level cache: rows go out through streaming
// stores, which skip reading each line of the raster into the cache first.
#if defined(PELMORA_STREAM_ROWS)
bool Streamable(const uint8_t* at) { return (reinterpret_cast<uintptr_t>(at) & 15) == 0; }

// The row buffer without paint marks to a 16-byte aligned colour row.
void StreamColourRow(uint8_t* out, const uint8_t* pixels) {
  const __m128i keep = _mm_set1_epi8(static_cast<char>(~kPaintMark));
  for (int i = 0; i < kPageWidth; i += 16) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(pixels + i));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(v, keep));
  }
}

// PackGreyRow to a 16-byte aligned grey row.
void StreamGreyRow(uint8_t* out, const uint8_t* pixels) {
  for (int i = 0; i < kPageWidth; i += 32) {
    alignas(16) uint8_t block[16];
    PackGreyBlock(pixels + i, block);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i / 2), _mm_load_si128(reinterpret_cast<const __m128i*>(block)));
  }
}

void StreamFill(uint8_t* out, uint8_t value, uint32_t bytes) {
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  for (uint32_t i = 0; i < bytes; i += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), v);
}
#endif

void CopyColourRow(uint8_t* out, const uint8_t* pixels) {
  for (int i = 0; i < kPageWidth; ++i) out[i] = static_cast<uint8_t>(pixels[i] & ~kPaintMark);
}

}  // namespace

void EmitRow(RowLoop& loop) {
  uint8_t* const out = loop.outputRow;
  if (!out) return;  // the page is complete
  const uint8_t blank = loop.eightBit ? kBackgroundPixel : MapToGrey(kBackgroundPixel) * 0x11;
#if defined(PELMORA_STREAM_ROWS)
  static_assert(kColourRowBytes % 16 == 0 && kGreyRowBytes % 16 == 0);
  if (Streamable(out) && Streamable(loop.scanline) && std::endian::native == std::endian::little) {
    if (loop.rowBlank) {
      StreamFill(out, blank, loop.rowStride);
    } else if (loop.eightBit) {
      StreamColourRow(out, loop.scanline);
    } else {
      StreamGreyRow(out, loop.scanline);
    }
  } else
#endif
  if (loop.rowBlank) {
    // All background: white in both depths, without converting pixels.
    std::memset(out, blank, loop.rowStride);
  } else if (loop.eightBit) {
    CopyColourRow(out, loop.scanline);
  } else {
    PackGreyRow(loop.scanline, out);
  }
  loop.rowBlank = false;
  // Bottom-up raster: the next page row lies one stride towards the start.
  // After the first memory row there is none; the pointer never leaves the raster.
  loop.outputRow = out == loop.raster ? nullptr : out - loop.rowStride;
#if defined(PELMORA_STREAM_ROWS)
  // Streaming stores are ordered for other threads only after a fence.
  if (!loop.outputRow) _mm_sfence();
#endif
}

}  // namespace pelmora
