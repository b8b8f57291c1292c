// SPDX-License-Identifier: Apache-2.0
// Picture objects: one row of a run-length coded GPH picture per page row,
// with left and top skip, a visible width and row budget, and two mirror modes.
#include "primitives/picture.h"

#include <algorithm>
#include <array>
#include <cstring>


#include "engine/pixels.h"
#include "pelmora/port.h"

namespace pelmora {

namespace {

// Chains longer than any real picture are cut here so that sums and run
// arithmetic stay far from int overflow; a hostile file only loses pixels.
constexpr int32_t kChainLimit = 1 << 28;

// A 255-chain read from at, never reading at or past end; at is left after
// the last byte read. kReadEnd when the stream ends inside the chain.
inline int32_t ReadChain(const uint8_t*& at, const uint8_t* end) {
  int32_t sum = 0;
  while (at < end) {
    const uint8_t b = *at++;
    if (b != 255) return std::min(sum + b, kChainLimit);
    if (sum < kChainLimit) sum += 255;
  }
  return kReadEnd;
}

// 16 copies of one pixel value: a run's colour is one load.
struct alignas(16) Splat {
  uint8_t bytes[16];
};

constexpr Splat MakeSplat(uint8_t value) {
  Splat s{};
  for (uint8_t& b : s.bytes) b = value;
  return s;
}

// The pixel values 0..7, and the colour codes 0..7 of the plain coding
// through kColorTable.
constexpr std::array<Splat, 8> kPixelSplats = [] {
  std::array<Splat, 8> t{};
  for (int i = 0; i < 8; ++i) t[i] = MakeSplat(static_cast<uint8_t>(i));
  return t;
}();
constexpr std::array<Splat, 8> kPlainSplats = [] {
  std::array<Splat, 8> t{};
  for (int i = 0; i < 8; ++i) t[i] = MakeSplat(kColorTable[i]);
  return t;
}();

// Reads the code byte at at (the caller has checked at < end) and the chain
// that a full length field continues with; field is the colour field, an
// index into the coding's colours. False when the stream ends inside that
// chain.
template <int kLengthBits, bool kPlain>
inline bool ReadRun(const uint8_t*& at, const uint8_t* end, int32_t& run, int& field) {
  constexpr uint32_t kMaxField = (1u << kLengthBits) - 1;
  const uint32_t code = *at++;
  const uint32_t length = code & kMaxField;
  run = static_cast<int32_t>(length) + 1;
  if (length == kMaxField) {
    const int32_t extra = ReadChain(at, end);
    if (extra == kReadEnd) return false;
    run += extra;
  }
  field = static_cast<int>((code >> kLengthBits) & (kPlain ? 7 : 3));
  return true;
}

// n > 0 pixels of one colour. Runs are mostly short: up to 16 pixels take
// two overlapping stores instead of a call.
inline void Fill(uint8_t* p, uint8_t colour, int32_t n) {
  if (n > 16) {
    std::memset(p, colour, static_cast<size_t>(n));
  } else if (n >= 8) {
    const uint64_t v = colour * 0x0101010101010101ull;
    std::memcpy(p, &v, 8);
    std::memcpy(p + n - 8, &v, 8);
  } else if (n >= 4) {
    const uint32_t v = colour * 0x01010101u;
    std::memcpy(p, &v, 4);
    std::memcpy(p + n - 4, &v, 4);
  } else {
    p[0] = colour;
    p[n - 1] = colour;
    p[n / 2] = colour;
  }
}

// A row painted in order into a span buffer may write up to this many bytes
// past its last pixel.
constexpr int32_t kSpanSlack = 32;

// n > 0 pixels of colour c from p, in blocks of 32 that may run up to 31
// bytes past p + n: no branch on the length for the short runs that most
// rows are made of.
inline void FillBlocks(uint8_t* p, const Splat& c, int32_t n) {
#if PELMORA_SSE2
  const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(c.bytes));
  int32_t k = 0;
  do {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k + 16), v);
    k += 32;
  } while (k < n);
#else
  uint64_t v;
  std::memcpy(&v, c.bytes, sizeof v);
  int32_t k = 0;
  do {
    for (int i = 0; i < 32; i += 8) std::memcpy(p + k + i, &v, 8);
    k += 32;
  } while (k < n);
#endif
}

// dst[n - 1 - i] = src[i] for i in [0, n), the two not overlapping; 16
// pixels at a time through SSE2, 8 by a byte swap where the compiler has one.
#if PELMORA_SSE2
// dst[15 - i] = src[i] for i in [0, 16): the four dwords reversed, then the
// words in each, then the bytes in each word.
inline void Reverse16(uint8_t* dst, const uint8_t* src) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  v = _mm_or_si128(_mm_srli_epi16(v, 8), _mm_slli_epi16(v, 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
}
#endif

void ReverseCopy(uint8_t* dst, const uint8_t* src, int32_t n) {
  int32_t i = 0;
#if PELMORA_SSE2
  if (n >= 16) {
    for (; i + 16 <= n; i += 16) Reverse16(dst + n - 16 - i, src + i);
    // The last block overlaps the one before it, writing the same pixels there again.
    if (i < n) Reverse16(dst, src + n - 16);
    return;
  }
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, src + i, sizeof v);
    v = port::ByteSwap64(v);
    std::memcpy(dst + n - 8 - i, &v, sizeof v);
  }
  for (; i < n; ++i) dst[n - 1 - i] = src[i];
}

// Mirror mode 1: pixel column + k of the row goes to column - 1 - gap - k,
// for the painted pixels [srcBegin, srcEnd) on the page, read from src
// (src[0] holds column srcBegin) and only where the mirror lies on the page.
void CopyMirror(uint8_t* row, const uint8_t* src, const PictureData& p, int32_t srcBegin, int32_t srcEnd) {
  const int32_t mirror = p.column + p.column - 1 - p.mirrorGap;
  const int32_t from = std::max<int32_t>(srcBegin, mirror - kPageWidth + 1);
  const int32_t to = std::min<int32_t>(srcEnd, mirror + 1);
  if (from < to) ReverseCopy(row + mirror - (to - 1), src + (from - srcBegin), to - from);
}

void Finish(DrawObject& o) { o.state = kIdle; }

// Pictures whose visible width lies wholly on the page: the runs are painted
// in order into span (pixel k of the row at span[k], which has kSpanSlack
// bytes beyond the visible width), each in whole blocks that the next run
// overwrites, with no clipping. painted receives the pixels painted; false
// when the stream ends inside a chain.
template <int kLengthBits, bool kPlain>
bool PaintSpan(const uint8_t*& at, const uint8_t* rowEnd, const uint8_t* end, const Splat* colours, int32_t skip,
               int32_t width, uint8_t* span, int32_t& painted) {
  const uint8_t* in = at;
  painted = 0;
  int32_t run;
  int field;
  // The left skip cuts whole runs, then the front of the run it ends in.
  for (;;) {
    if (in >= rowEnd) {
      at = in;
      return true;
    }
    if (!ReadRun<kLengthBits, kPlain>(in, end, run, field)) {
      at = in;
      return false;
    }
    if (skip <= 0) break;
    skip -= run;
    if (skip < 0) {
      run = -skip;
      break;
    }
  }
  uint8_t* out = span;
  uint8_t* const limit = span + width;
  bool whole = true;
  for (;;) {
    if (run >= limit - out) {
      // The run reaches the visible width: the rest of the row's bytes are dropped.
      FillBlocks(out, colours[field], static_cast<int32_t>(limit - out));
      out = limit;
      if (in < rowEnd) in = rowEnd;
      break;
    }
    FillBlocks(out, colours[field], run);
    out += run;
    if (in >= rowEnd) break;
    if (!ReadRun<kLengthBits, kPlain>(in, end, run, field)) {
      whole = false;
      break;
    }
  }
  at = in;
  painted = static_cast<int32_t>(out - span);
  return whole;
}

// Any placement: every run is clipped to 0..2399 on its own, rightwards or
// (mirror mode 2) leftwards from the pen. painted receives the pixels the
// row's runs covered, on the page or not; false when the stream ends inside
// a chain.
template <int kLengthBits, bool kPlain>
bool PaintClipped(const uint8_t*& at, const uint8_t* rowEnd, const uint8_t* end,
                  const Splat* colours, const PictureData& p, uint8_t* row, int32_t& painted) {
  const int32_t step = p.mirrorMode == 2 ? -1 : 1;
  int32_t pen = p.column;
  int32_t skip = p.leftSkip;
  int32_t budget = p.visibleWidth;
  painted = 0;
  while (at < rowEnd) {
    int32_t run;
    int field;
    if (!ReadRun<kLengthBits, kPlain>(at, end, run, field)) return false;
    if (skip > 0) {
      // The left skip cuts whole runs, then the front of the run it ends in.
      skip -= run;
      run = skip >= 0 ? 0 : -skip;
      if (skip < 0) skip = 0;
    }
    // The run paints min(run, budget) pixels from the pen on: one fill of
    // the part that lies on the page.
    const int32_t n = budget > 0 ? std::min(run, budget) : 0;
    if (n > 0) {
      const int32_t first = step > 0 ? pen : pen - n + 1;
      const int32_t lo = std::max(first, 0), hi = std::min(first + n, static_cast<int32_t>(kPageWidth));
      if (lo < hi) Fill(row + lo, colours[field].bytes[0], hi - lo);
      pen += step * n;
      budget -= n;
      painted += n;
    }
    if (budget <= 0) {
      // The rest of the row lies beyond the visible width: drop its bytes.
      if (at < rowEnd) at = rowEnd;
      break;
    }
  }
  return true;
}

// Decodes one picture row into the scanline. Every write stays in 0..2399;
// the row never reads past the stream's end. A chain that runs past the
// row's byte count is still read whole (it is one value) and the row ends
// after its run; a row whose byte count is 0 paints nothing and still takes
// one row of the picture. When the stream ends inside the row, what was
// painted stays and the picture ends.
template <int kLengthBits, bool kPlain, bool kSpanPath>
void DecodeRow(DrawObject& o, uint8_t* row) {
  PictureData& p = o.picture;
  const uint8_t* const base = p.stream.base;
  if (!base) return Finish(o);
  const uint8_t* const end = base + p.stream.end;
  // Bytes that ReadPictureByte read ahead and did not hand out come first.
  const uint8_t* at = base + (p.stream.position - (p.aheadCount - p.aheadNext));
  p.aheadNext = p.aheadCount = 0;
  // The two-colour coding has a one-bit colour field: slots 0 and 1 only.
  constexpr int kSlotsUsed = kLengthBits == 7 ? 2 : 4;
  Splat slotColours[4];
  if (!kPlain) {
    for (int i = 0; i < kSlotsUsed; ++i) slotColours[i] = kPixelSplats[p.slots[i] & 7];
  }
  const Splat* const colours = kPlain ? kPlainSplats.data() : slotColours;

  bool ended = true;
  const int32_t count = ReadChain(at, end);
  if (count != kReadEnd) {
    const bool cut = count > end - at;
    const uint8_t* const rowEnd = cut ? end : at + count;
    const int32_t column = p.column;
    const int32_t width = p.visibleWidth;
    const bool leftwards = p.mirrorMode == 2;
    const bool onPage = width > 0 && (leftwards ? column < kPageWidth && column - width + 1 >= 0
                                                : column >= 0 && column + width <= kPageWidth);
    int32_t painted = 0;
    if (kSpanPath && onPage) {
      uint8_t span[kPageWidth + kSpanSlack];
      ended = !PaintSpan<kLengthBits, kPlain>(at, rowEnd, end, colours, p.leftSkip, width, span, painted) || cut;
      if (painted > 0) {
        if (leftwards) {
          ReverseCopy(row + column - painted + 1, span, painted);
        } else {
          std::memcpy(row + column, span, static_cast<size_t>(painted));
          if (!ended && p.mirrorMode == 1) CopyMirror(row, span, p, column, column + painted);
        }
      }
    } else {
      ended = !PaintClipped<kLengthBits, kPlain>(at, rowEnd, end, colours, p, row, painted) || cut;
      if (!ended && p.mirrorMode == 1 && painted > 0) {
        // Copy from a snapshot of the painted pixels, so that a negative gap
        // that makes the copy overlap them still copies what this row painted.
        const int32_t srcBegin = std::max<int32_t>(column, 0);
        const int32_t srcEnd = std::min<int32_t>(column + painted, kPageWidth);
        if (srcBegin < srcEnd) {
          uint8_t before[kPageWidth];
          std::memcpy(before, row + srcBegin, static_cast<size_t>(srcEnd - srcBegin));
          CopyMirror(row, before, p, srcBegin, srcEnd);
        }
      }
    }
  }
  p.stream.position = static_cast<uint32_t>(at - base);
  if (ended) return Finish(o);

  // Rows left that start at 0 or below never count down to 0: such a picture
  // runs until its data (or the page) ends.
  if (p.rowsLeft > 0 && --p.rowsLeft == 0) Finish(o);
}

void ClippedPlainRow(DrawObject& o, uint8_t* row) { DecodeRow<5, true, false>(o, row); }
void ClippedTwoColourRow(DrawObject& o, uint8_t* row) { DecodeRow<7, false, false>(o, row); }
void ClippedFourColourRow(DrawObject& o, uint8_t* row) { DecodeRow<6, false, false>(o, row); }

}  // namespace

int ReadPictureByte(PictureData& p) {
  if (p.aheadNext >= p.aheadCount) {
    ByteStream& s = p.stream;
    uint8_t n = 0;
    while (n < sizeof p.ahead && s.base && s.position < s.end) p.ahead[n++] = s.base[s.position++];
    p.aheadCount = n;
    p.aheadNext = 0;
    if (n == 0) return kReadEnd;
  }
  return p.ahead[p.aheadNext++];
}

int ReadByteChain(PictureData& p) {
  int32_t sum = 0;
  for (;;) {
    const int b = ReadPictureByte(p);
    if (b == kReadEnd) return kReadEnd;
    if (b != 255) return std::min(sum + b, kChainLimit);
    if (sum < kChainLimit) sum += 255;
  }
}

void PlainRowCallback(DrawObject& o, uint8_t* row) { DecodeRow<5, true, true>(o, row); }
void TwoColourRowCallback(DrawObject& o, uint8_t* row) { DecodeRow<7, false, true>(o, row); }
void FourColourRowCallback(DrawObject& o, uint8_t* row) { DecodeRow<6, false, true>(o, row); }

RowOperation ClippedRowOperation(RowOperation op) {
  if (op == PlainRowCallback) return ClippedPlainRow;
  if (op == TwoColourRowCallback) return ClippedTwoColourRow;
  if (op == FourColourRowCallback) return ClippedFourColourRow;
  return op;
}

bool ReadPictureHeader(DrawObject& o) {
  PictureData& p = o.picture;
  p.aheadNext = p.aheadCount = 0;
  int header[4];
  for (int& h : header) {
    h = ReadPictureByte(p);
    if (h == kReadEnd) return false;
  }
  o.rowCallback = PlainRowCallback;
  const int flagsA = header[1] >> 4;
  const int flagsB = header[3] >> 4;
  if (flagsA & 8) {
    o.rowCallback = (flagsB & 8) ? FourColourRowCallback : TwoColourRowCallback;
    p.slots[1] = kColorTable[flagsA & 7];
    p.slots[2] = kColorTable[flagsB & 7];
  }
  return true;
}

void CreatePictureObject(ObjectList& list, int32_t index, const PictureItem& item, DataFileStore& store) {
  DrawObject* slot = ListSlot(list, index);
  if (!slot) return;
  DrawObject& o = *slot;
  std::memset(&o, 0, sizeof o);
  o.startRow = item.y;
  o.rowCallback = PlainRowCallback;
  PictureData& p = o.picture;
  p.column = item.x;
  p.mirrorGap = item.mirrorGap;
  p.leftSkip = item.leftSkip;
  p.visibleWidth = item.visibleWidth;
  p.rowsLeft = item.visibleRows;
  p.mirrorMode = item.mirrorMode;
  p.slots[0] = kBackgroundPixel;

  // The name field is 13 bytes and may lack its NUL in a hostile item.
  char name[sizeof item.name + 1];
  std::memcpy(name, item.name, sizeof item.name);
  name[sizeof item.name] = 0;
  if (!FindDataFile(store, p.stream, name)) return;
  if (!ReadPictureHeader(o)) return;
  for (int32_t r = 0; r < item.topSkip; ++r) {
    int32_t count = ReadByteChain(p);
    if (count == kReadEnd) return;
    for (; count > 0; --count) {
      if (ReadPictureByte(p) == kReadEnd) return;
    }
  }
  o.state = kWaiting;
}

}  // namespace pelmora
