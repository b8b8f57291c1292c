// SPDX-License-Identifier: Apache-2.0
// The integer area average that reduces the page for the fit zoom modes, and
// the row conversion of its 24-bit result.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <vector>


#include "page/page_files.h"
#include "page/worker_pool.h"
#include "pelmora/port.h"

namespace pelmora::page {

namespace {

// Channel sums of a cell are gathered in one 64-bit word, 21 bits a channel
// (red low, green, blue high): one table load and one addition a pixel. A
// channel holds 2097151, so a word takes up to 8224 pixels of 255 before it
// is spread into the 32-bit totals; no cell row is wider than 2400.
constexpr int kChannelBits = 21;
constexpr uint64_t kChannelMask = (1u << kChannelBits) - 1;
constexpr uint32_t kWordPixels = kChannelMask / 255;

// Packed palette channels by pixel value. Values without a palette colour
// read as black, as their zero slots in the bitmap header say.
struct Channels {
  uint64_t packed[256] = {};
  uint32_t bgr[256] = {};  // the output pixel of one colour: blue, green, red, 0
};

// Exact n / d for n < 2^31 and 1 <= d < 2^31 by one multiplication:
// m = floor(2^s / d) + 1 with s = 31 + ceil(log2 d) leaves an error below
// 1 / d, too small to change the quotient.
struct Divisor {
  uint64_t multiplier = 1;
  int shift = 0;
  explicit Divisor(uint32_t d = 1) {
    int log = 0;
    while ((1ull << log) < d) ++log;
    shift = 31 + log;
    multiplier = (1ull << shift) / d + 1;
  }
  uint32_t Divide(uint32_t n) const { return static_cast<uint32_t>((n * multiplier) >> shift); }
};

struct Reduction {
  const uint8_t* raster;
  bool eightBit;
  uint32_t rowBytes;
  size_t rasterBytes;
  int width, height;
  const std::vector<int>* columnStart;  // width + 1 entries: cell j covers [start[j], start[j + 1])
  const std::vector<int>* cellOf;       // 2401 entries: the cell of pixel x, and width for x = 2400
  const std::vector<uint64_t>* cellEnds;  // row mask of the last pixel of each cell
  const Channels* channels;
  RgbImage* out;
};

// Bits of a page row, one a pixel, with a zero word past the last so that
// any 57 bits from a pixel on are read from two words.
constexpr int kMaskWords = kPageWidth / 64 + 2;

// Working lines of one band of output rows, allocated by the caller so
// that a worker thread never allocates (and so never throws).
struct Lines {
  std::vector<uint64_t> words;    // width packed sums of the rows not yet spread
  std::vector<uint32_t> totals;   // 3 x width: red, green, blue of each cell
  std::vector<uint8_t> pixels;    // one source row as pixel values (grey pages)
  std::vector<uint8_t> first;     // the band's first row as pixel values (grey pages)
  std::vector<uint64_t> alike;    // bit x: pixel x is the same in every row of the band
  std::vector<uint64_t> same;     // bit x: alike, and pixel x of the first row equals pixel x + 1
  std::vector<int> mixed;         // cells whose rows differ, in order
  explicit Lines(int width)
      : words(static_cast<size_t>(width)),
        totals(3 * static_cast<size_t>(width)),
        pixels(kPageWidth),
        first(kPageWidth),
        alike(kMaskWords),
        same(kMaskWords),
        mixed(static_cast<size_t>(width)) {}
};

// 1200 bytes of two grey levels -> 2400 pixel values.
void UnpackGreyRow(const uint8_t* row, uint8_t* pixels) {
#if PELMORA_SSE2
  static_assert(kGreyRowBytes % 16 == 0);
  const __m128i low = _mm_set1_epi8(0x0F);
  for (uint32_t i = 0; i < kGreyRowBytes; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i left = _mm_and_si128(_mm_srli_epi16(b, 4), low);
    const __m128i right = _mm_and_si128(b, low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 2 * i), _mm_unpacklo_epi8(left, right));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 2 * i + 16), _mm_unpackhi_epi8(left, right));
  }
#else
  for (uint32_t i = 0; i < kGreyRowBytes; ++i) {
    pixels[2 * i] = row[i] >> 4;
    pixels[2 * i + 1] = row[i] & 0x0F;
  }
#endif
}

// Each of the 16 low bits twice: bit k -> bits 2k and 2k + 1.
inline uint64_t DoubleBits(uint32_t bits) {
  uint64_t x = bits;
  x = (x | x << 8) & 0x00FF00FFu;
  x = (x | x << 4) & 0x0F0F0F0Fu;
  x = (x | x << 2) & 0x33333333u;
  x = (x | x << 1) & 0x55555555u;
  return x | x << 1;
}

#if PELMORA_SSE2
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline uint64_t Bits16(__m128i v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }

// Bytes [0, 16) at p alike in every row of the band. The band after next
// (its rows in a row, like this one's) is asked for meanwhile: rows x 16
// bytes of it for each 16 bytes of a row here, so a line at least every 64.
template <uint32_t kRows>  // the band's row count, or 0 for rows
inline __m128i AlikeBytes(const uint8_t* p, uint32_t rowBytes, uint32_t rows, const uint8_t* ahead) {
  if (ahead) _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
  const __m128i top = Load16(p);
  if constexpr (kRows == 3) {
    return _mm_and_si128(_mm_cmpeq_epi8(Load16(p + rowBytes), top),
                         _mm_cmpeq_epi8(Load16(p + 2 * rowBytes), top));
  } else {
    __m128i eq = _mm_set1_epi8(-1);
    for (uint32_t k = 1; k < rows; ++k) eq = _mm_and_si128(eq, _mm_cmpeq_epi8(Load16(p + k * rowBytes), top));
    return eq;
  }
}

// Pixels [x, x + 16) of a row that equal their right neighbour; the last
// 16 pixels compare with a shifted copy (pixel 2399 against 0, cleared
// afterwards) so as not to read past the row.
inline __m128i FlatPixels(const uint8_t* row, int x) {
  const __m128i here = Load16(row + x);
  const __m128i right = x + 16 < kPageWidth ? Load16(row + x + 1) : _mm_srli_si128(here, 1);
  return _mm_cmpeq_epi8(here, right);
}
#endif

// Marks the band's pixels in two masks: alike, those that every row of
// the band has as its first row; same, those alike that also equal the
// first row's pixel to their right (never the last pixel). first is the
// first row as pixel values (the band's own first row on colour pages).
// Grey rows are compared as stored, so a byte stands for both of its
// pixels: a pair that differs in one pixel counts as different in both,
// which only leaves the other to the full sum.
template <uint32_t kRows>  // the band's row count, or 0 for rows
void MarkBand(const uint8_t* band, uint32_t rowBytes, uint32_t rows, bool eightBit, const uint8_t* first,
              const uint8_t* ahead, uint64_t* alike, uint64_t* same) {
#if PELMORA_SSE2
  static_assert(kPageWidth % 32 == 0 && kGreyRowBytes % 16 == 0);
  if constexpr (kRows != 0) rows = kRows;
  const uint32_t aheadStep = 16 * rows;
  for (int word = 0; word * 64 < kPageWidth; ++word) {
    uint64_t a = 0, s = 0;
    if (eightBit) {
      for (int c = 0; c < 64 && word * 64 + c < kPageWidth; c += 16) {
        const int x = word * 64 + c;
        const uint8_t* next = ahead ? ahead + (x / 16) * aheadStep : nullptr;
        const __m128i eq = AlikeBytes<kRows>(band + x, rowBytes, rows, next);
        a |= Bits16(eq) << c;
        s |= Bits16(_mm_and_si128(eq, FlatPixels(first, x))) << c;
      }
    } else {
      for (int c = 0; c < 64 && word * 64 + c < kPageWidth; c += 32) {
        const int x = word * 64 + c;
        const uint8_t* next = ahead ? ahead + (x / 32) * aheadStep : nullptr;
        const __m128i eq = AlikeBytes<kRows>(band + x / 2, rowBytes, rows, next);
        const uint64_t both = DoubleBits(static_cast<uint32_t>(Bits16(eq)));
        a |= both << c;
        s |= (both & (Bits16(FlatPixels(first, x)) | Bits16(FlatPixels(first, x + 16)) << 16)) << c;
      }
    }
    alike[word] = a;
    same[word] = s;
  }
  for (int word = (kPageWidth + 63) / 64; word < kMaskWords; ++word) alike[word] = same[word] = 0;
  same[(kPageWidth - 1) >> 6] &= ~(uint64_t{1} << ((kPageWidth - 1) & 63));
#else
  (void)ahead;
  std::fill_n(alike, kMaskWords, uint64_t{0});
  std::fill_n(same, kMaskWords, uint64_t{0});
  for (int x = 0; x < kPageWidth; ++x) {
    const uint32_t b = eightBit ? static_cast<uint32_t>(x) : static_cast<uint32_t>(x) / 2;
    uint32_t k = 1;
    while (k < rows && band[k * rowBytes + b] == band[b]) ++k;
    if (k < rows) continue;
    alike[x >> 6] |= uint64_t{1} << (x & 63);
    if (x + 1 < kPageWidth && first[x] == first[x + 1]) same[x >> 6] |= uint64_t{1} << (x & 63);
  }
#endif
}

// The first clear bit of a row mask from bit x on (there is one: the
// masks end with clear bits).
inline int FirstClear(const uint64_t* mask, int x) {
  int word = x >> 6;
  uint64_t open = ~mask[word] >> (x & 63);
  if (open) return x + std::countr_zero(open);
  while (!(open = ~mask[++word])) {
  }
  return word * 64 + std::countr_zero(open);
}

// Whether bits x .. x + n - 1 of a row mask are all set (true for n <= 0).
inline bool AllSet(const uint64_t* mask, int x, int n) {
  while (n > 0) {
    const int k = std::min(n, 57);
    const int word = x >> 6, shift = x & 63;
    // (next << 1) << (63 - shift): the next word's bits above this one's, and nothing for shift 0.
    const uint64_t window = (mask[word] >> shift) | ((mask[word + 1] << 1) << (63 - shift));
    const uint64_t want = (uint64_t{1} << k) - 1;
    if ((window & want) != want) return false;
    x += k;
    n -= k;
  }
  return true;
}

// The packed sum of the n pixels at p; kWidth, when not 0, is n.
template <int kWidth = 0>
inline uint64_t CellSum(const uint64_t* table, const uint8_t* p, int n) {
  if constexpr (kWidth == 3) return table[p[0]] + table[p[1]] + table[p[2]];
  switch (n) {
    case 1: return table[p[0]];
    case 2: return table[p[0]] + table[p[1]];
    case 3: return table[p[0]] + table[p[1]] + table[p[2]];
    case 4: return (table[p[0]] + table[p[1]]) + (table[p[2]] + table[p[3]]);
    default: {
      uint64_t a = 0, b = 0;
      int x = 0;
      for (; x + 2 <= n; x += 2) {
        a += table[p[x]];
        b += table[p[x + 1]];
      }
      if (x < n) a += table[p[x]];
      return a + b;
    }
  }
}

// Adds the packed words into the 32-bit totals and empties them.
void SpreadWords(Lines& lines, int width) {
  for (int j = 0; j < width; ++j) {
    const uint64_t w = lines.words[j];
    lines.totals[3 * j] += static_cast<uint32_t>(w & kChannelMask);
    lines.totals[3 * j + 1] += static_cast<uint32_t>((w >> kChannelBits) & kChannelMask);
    lines.totals[3 * j + 2] += static_cast<uint32_t>(w >> (2 * kChannelBits));
    lines.words[j] = 0;
  }
}

// Adds (or, for the first row of a band, stores) the packed sums of one
// source row's cells into words.
template <bool kFirst, int kCellWidth = 0>
void AddRow(const uint64_t* table, const uint8_t* row, const int* start, int w, uint64_t* words) {
  for (int j = 0; j < w; ++j) {
    const uint64_t sum = kCellWidth ? CellSum<kCellWidth>(table, row + kCellWidth * j, kCellWidth)
                                    : CellSum(table, row + start[j], start[j + 1] - start[j]);
    if constexpr (kFirst) {
      words[j] = sum;
    } else {
      words[j] += sum;
    }
  }
}

// Blue, green, red of a cell from its packed sum.
inline void PutMean(uint8_t* out, uint64_t word, const Divisor& d) {
  out[0] = static_cast<uint8_t>(d.Divide(static_cast<uint32_t>(word >> (2 * kChannelBits))));
  out[1] = static_cast<uint8_t>(d.Divide(static_cast<uint32_t>((word >> kChannelBits) & kChannelMask)));
  out[2] = static_cast<uint8_t>(d.Divide(static_cast<uint32_t>(word & kChannelMask)));
}

// Bands with fewer pixels in one-colour cells than this (a quarter of the
// row not) are summed row by row: finding their many other cells one at a
// time would cost more.
constexpr int kBusyBand = kPageWidth - kPageWidth / 4;

// One output row of cells that fit their packed words (see kWordPixels).
// Most cells of a page are one colour: the band's masks find the others,
// and only those are summed.
template <int kCellWidth>  // the width of every cell, or 0 for cells of two widths
void ReduceBand(const Reduction& job, const uint8_t* band, uint32_t rows, const Divisor& byNarrow,
                const Divisor& byWide, Lines* lines, uint8_t* out) {
  const int w = job.width;
  const int* start = job.columnStart->data();
  const int* cellOf = job.cellOf->data();
  const uint64_t* table = job.channels->packed;
  const int narrow = kPageWidth / w;
  uint64_t* words = lines->words.data();
  const uint64_t* alike = lines->alike.data();
  int* mixed = lines->mixed.data();
  const uint8_t* first = band;
  if (!job.eightBit) {
    UnpackGreyRow(band, lines->first.data());
    first = lines->first.data();
  }
  // Bands are read in turn: the one after next is fetched meanwhile.
  const size_t bandBytes = static_cast<size_t>(rows) * job.rowBytes;
  const size_t offset = static_cast<size_t>(band - job.raster);
  const uint8_t* ahead = offset + 3 * bandBytes <= job.rasterBytes ? band + 2 * bandBytes : nullptr;
  if (rows == 3) {
    MarkBand<3>(band, job.rowBytes, rows, job.eightBit, first, ahead, lines->alike.data(),
                lines->same.data());
  } else {
    MarkBand<0>(band, job.rowBytes, rows, job.eightBit, first, ahead, lines->alike.data(),
                lines->same.data());
  }

  // Cells that are not one colour: those with a pixel not alike down the
  // band, or not the same as its right neighbour within the cell (good
  // clears them). A busy band (pictures, noise) is summed row by row.
  uint64_t* good = lines->same.data();
  const uint64_t* ends = job.cellEnds->data();
  int goodPixels = 0;
  for (int k = 0; k < kMaskWords; ++k) {
    good[k] = alike[k] & (good[k] | ends[k]);
    goodPixels += std::popcount(good[k]);
  }
  if (goodPixels < kBusyBand) {
    AddRow<true, kCellWidth>(table, first, start, w, words);
    for (uint32_t k = 1; k < rows; ++k) {
      const uint8_t* row = band + static_cast<size_t>(k) * job.rowBytes;
      if (!job.eightBit) {
        UnpackGreyRow(row, lines->pixels.data());
        row = lines->pixels.data();
      }
      AddRow<false, kCellWidth>(table, row, start, w, words);
    }
    for (int j = 0; j < w; ++j)
      PutMean(out + 3 * j, words[j], start[j + 1] - start[j] == narrow ? byNarrow : byWide);
    return;
  }

  // Every cell first takes the colour of its first pixel, the mean of a
  // cell of one colour, which most are: no branch a cell. The last cell's
  // 4-byte store would reach past the row.
  const uint32_t* bgr = job.channels->bgr;
  if constexpr (kCellWidth != 0) {
    for (int j = 0; j + 1 < w; ++j) std::memcpy(out + 3 * j, &bgr[first[kCellWidth * j]], 4);
  } else {
    for (int j = 0; j + 1 < w; ++j) std::memcpy(out + 3 * j, &bgr[first[start[j]]], 4);
  }
  std::memcpy(out + 3 * (w - 1), &bgr[first[start[w - 1]]], 3);

  int mixedCount = 0;
  // The masks' clear padding ends the search at the row's end.
  for (int x = 0; (x = FirstClear(good, x)) < kPageWidth;) {
    const int j = cellOf[x];
    const int x0 = start[j], n = kCellWidth ? kCellWidth : start[j + 1] - x0;
    x = x0 + n;
    const Divisor& d = n == narrow ? byNarrow : byWide;
    if (job.eightBit) {
      // Colour rows are pixels as they are: the cell's rows in turn.
      uint64_t sum = 0;
      for (uint32_t k = 0; k < rows; ++k) sum += CellSum<kCellWidth>(table, band + k * job.rowBytes + x0, n);
      PutMean(out + 3 * j, sum, d);
    } else if (AllSet(alike, x0, n)) {
      // The first row's cell in every row: its sum times the row count.
      PutMean(out + 3 * j, CellSum<kCellWidth>(table, first + x0, n) * rows, d);
    } else {
      // Grey rows are unpacked once each for all such cells, below.
      words[j] = CellSum<kCellWidth>(table, first + x0, n);
      mixed[mixedCount++] = j;
    }
  }
  if (mixedCount == 0) return;
  for (uint32_t k = 1; k < rows; ++k) {
    const uint8_t* row = band + static_cast<size_t>(k) * job.rowBytes;
    if (!job.eightBit) {
      UnpackGreyRow(row, lines->pixels.data());
      row = lines->pixels.data();
    }
    for (int m = 0; m < mixedCount; ++m) {
      const int j = mixed[m];
      words[j] += CellSum<kCellWidth>(table, row + start[j], start[j + 1] - start[j]);
    }
  }
  for (int m = 0; m < mixedCount; ++m) {
    const int j = mixed[m];
    PutMean(out + 3 * j, words[j], start[j + 1] - start[j] == narrow ? byNarrow : byWide);
  }
}

// Output rows [first, end): each row sums its source rows cell by cell,
// then divides every channel by the cell's pixel count, truncating.
void ReduceRows(const Reduction& job, int first, int end, Lines* lines) {
  const int w = job.width;
  const int* start = job.columnStart->data();
  const uint64_t* table = job.channels->packed;
  // Cells are floor(2400 / w) or one more pixels wide.
  const uint32_t narrow = static_cast<uint32_t>(kPageWidth / w);
  const uint32_t widest = narrow + (kPageWidth % w ? 1 : 0);
  const uint32_t rowsPerWord = std::max<uint32_t>(1, kWordPixels / widest);
  for (int i = first; i < end; ++i) {
    const int y0 = i * kPageHeight / job.height;
    const int y1 = (i + 1) * kPageHeight / job.height;
    const uint32_t rows = static_cast<uint32_t>(y1 - y0);
    uint8_t* out = job.out->pixels.data() + static_cast<size_t>(i) * job.out->stride;
    // Source rows the same as those of the output row before (blank
    // stretches of a page) give the same output row: one comparison of the
    // two adjacent bands instead of a sum a pixel.
    if (i > first) {
      const int before = (i - 1) * kPageHeight / job.height;
      if (y0 - before == y1 - y0 &&
          std::memcmp(job.raster + static_cast<size_t>(before) * job.rowBytes,
                      job.raster + static_cast<size_t>(y0) * job.rowBytes, rows * job.rowBytes) == 0) {
        std::memcpy(out, out - job.out->stride, 3 * static_cast<size_t>(w));
        continue;
      }
    }
    // Two cell widths and one row count: two divisors serve the whole row.
    const Divisor byNarrow(narrow * rows), byWide((narrow + 1) * rows);
    const uint8_t* band = job.raster + static_cast<size_t>(y0) * job.rowBytes;
    if (rows <= rowsPerWord) {
      if (kPageWidth == 3 * w) {
        ReduceBand<3>(job, band, rows, byNarrow, byWide, lines, out);
      } else {
        ReduceBand<0>(job, band, rows, byNarrow, byWide, lines, out);
      }
      continue;
    }
    // Taller cells (reductions to a few rows) spread their packed words
    // into 32-bit totals every rowsPerWord rows.
    std::fill(lines->totals.begin(), lines->totals.end(), 0u);
    uint64_t* words = lines->words.data();
    uint32_t inWords = 0;
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = job.raster + static_cast<size_t>(y) * job.rowBytes;
      if (!job.eightBit) {
        UnpackGreyRow(row, lines->pixels.data());
        row = lines->pixels.data();
      }
      if (inWords == 0)
        AddRow<true>(table, row, start, w, words);
      else
        AddRow<false>(table, row, start, w, words);
      if (++inWords == rowsPerWord) {
        SpreadWords(*lines, w);
        inWords = 0;
      }
    }
    if (inWords) SpreadWords(*lines, w);
    const uint32_t* totals = lines->totals.data();
    for (int j = 0; j < w; ++j) {
      const Divisor& d = static_cast<uint32_t>(start[j + 1] - start[j]) == narrow ? byNarrow : byWide;
      out[3 * j] = static_cast<uint8_t>(d.Divide(totals[3 * j + 2]));
      out[3 * j + 1] = static_cast<uint8_t>(d.Divide(totals[3 * j + 1]));
      out[3 * j + 2] = static_cast<uint8_t>(d.Divide(totals[3 * j]));
    }
  }
}

// Output rows handed out in chunks to whichever thread asks next: a thread
// that starts late on a busy machine finds its share done by the others
// instead of holding up the whole reduction. Each chunk is a share of the
// rows left (at least a few), so that the last ones are small and a thread
// that is held up while it works on one holds back little.
struct RowChunks {
  const Reduction* job;
  int height, parts, least;
  std::atomic<int> next{0};

  // The next chunk [first, end), or false when every row is taken.
  bool Take(int& first, int& end) {
    first = next.load(std::memory_order_relaxed);
    for (;;) {
      if (first >= height) return false;
      const int size = std::max(least, (height - first) / (2 * parts));
      end = std::min(height, first + size);
      if (next.compare_exchange_weak(first, end, std::memory_order_relaxed)) return true;
    }
  }
};

// One thread's part: its own working lines, the shared chunks.
struct Taker {
  RowChunks* chunks;
  Lines* lines;
  void Run() const {
    for (int first, end; chunks->Take(first, end);) ReduceRows(*chunks->job, first, end, lines);
  }
};

// Each thread of the pool's run takes the next taker.
struct Team {
  const std::vector<Taker>* takers;
  std::atomic<int>* next;
  static void Run(void* self) {
    const auto* team = static_cast<const Team*>(self);
    const size_t k = static_cast<size_t>(team->next->fetch_add(1));
    if (k < team->takers->size()) (*team->takers)[k].Run();
  }
};

}  // namespace

bool AverageDownscale(const uint8_t* raster, bool eightBit, int width, int height, RgbImage& out,
                      int threads) {
  // Larger sizes would leave cells without a source pixel.
  if (!raster || width < 1 || width > kPageWidth || height < 1 || height > kPageHeight) {
    out = RgbImage{};
    return false;
  }
  try {
    // The pixels of a previous image in out are reused when they fit.
    RgbImage image;
    image.pixels.swap(out.pixels);
    out = RgbImage{};
    image.width = width;
    image.height = height;
    image.stride = (3u * static_cast<uint32_t>(width) + 3u) & ~3u;
    image.pixels.resize(static_cast<size_t>(image.stride) * height);
    // Only the padding at the end of each row is not written by the reduction.
    for (int i = 0; i < height; ++i)
      std::fill_n(image.pixels.data() + static_cast<size_t>(i) * image.stride + 3 * width,
                  image.stride - 3u * static_cast<uint32_t>(width), uint8_t{0});

    std::vector<int> columnStart(static_cast<size_t>(width) + 1);
    for (int j = 0; j <= width; ++j) columnStart[j] = j * kPageWidth / width;
    std::vector<int> cellOf(kPageWidth + 1);
    for (int j = 0; j < width; ++j) std::fill(&cellOf[columnStart[j]], &cellOf[columnStart[j + 1]], j);
    cellOf[kPageWidth] = width;
    std::vector<uint64_t> cellEnds(kMaskWords);
    for (int j = 1; j <= width; ++j)
      cellEnds[(columnStart[j] - 1) >> 6] |= uint64_t{1} << ((columnStart[j] - 1) & 63);

    Channels channels;
    const Rgb* palette = eightBit ? kColorPalette : kGreyPalette;
    for (uint32_t v = 0; v < ColoursUsed(eightBit); ++v) {
      channels.packed[v] = uint64_t{palette[v].red} | uint64_t{palette[v].green} << kChannelBits |
                           uint64_t{palette[v].blue} << (2 * kChannelBits);
      channels.bgr[v] =
          uint32_t{palette[v].blue} | uint32_t{palette[v].green} << 8 | uint32_t{palette[v].red} << 16;
    }

    const Reduction job{raster,
                        eightBit,
                        RowBytes(eightBit),
                        ImageBytes(eightBit),
                        width,
                        height,
                        &columnStart,
                        &cellOf,
                        &cellEnds,
                        &channels,
                        &image};
    const int parts = std::clamp(threads, 1, std::min(height, 64));
    std::vector<Lines> lines;
    lines.reserve(static_cast<size_t>(parts));
    for (int p = 0; p < parts; ++p) lines.emplace_back(width);
    RowChunks chunks{&job, height, parts, 4};
    std::vector<Taker> takers;
    takers.reserve(static_cast<size_t>(parts));
    for (int p = 0; p < parts; ++p) takers.push_back(Taker{&chunks, &lines[p]});
    std::atomic<int> nextTaker{0};
    Team team{&takers, &nextTaker};
    WorkerPool::Shared().Run(&Team::Run, &team, parts - 1);
    out = std::move(image);
    return true;
  } catch (const std::bad_alloc&) {
    out = RgbImage{};
    return false;
  }
}

void RgbRowTopDown(const RgbImage& image, int row, uint8_t* rgb) {
  const uint8_t* src = image.pixels.data() + static_cast<size_t>(image.height - 1 - row) * image.stride;
  for (int x = 0; x < image.width; ++x) {
    rgb[3 * x] = src[3 * x + 2];
    rgb[3 * x + 1] = src[3 * x + 1];
    rgb[3 * x + 2] = src[3 * x];
  }
}

}  // namespace pelmora::page
