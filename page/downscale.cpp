// The integer area average that reduces the page for the fit zoom modes, and
// the row conversion of its 24-bit result.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "page/page_files.h"
#include "page/worker_pool.h"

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
  int width, height;
  const std::vector<int>* columnStart;  // width + 1 entries: cell j covers [start[j], start[j + 1])
  const Channels* channels;
  RgbImage* out;
};

// Working lines of one band of output rows, allocated by the caller so
// that a worker thread never allocates (and so never throws).
struct Lines {
  std::vector<uint64_t> words;    // width packed sums of the rows not yet spread
  std::vector<uint32_t> totals;   // 3 x width: red, green, blue of each cell
  std::vector<uint8_t> pixels;    // one source row as pixel values (grey pages)
  explicit Lines(int width)
      : words(static_cast<size_t>(width)), totals(3 * static_cast<size_t>(width)), pixels(kPageWidth) {}
};

// 1200 bytes of two grey levels -> 2400 pixel values.
void UnpackGreyRow(const uint8_t* row, uint8_t* pixels) {
  for (uint32_t i = 0; i < kGreyRowBytes; ++i) {
    pixels[2 * i] = row[i] >> 4;
    pixels[2 * i + 1] = row[i] & 0x0F;
  }
}

// The packed sum of the n pixels at p.
inline uint64_t CellSum(const uint64_t* table, const uint8_t* p, int n) {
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
template <bool kFirst>
void AddRow(const uint64_t* table, const uint8_t* row, const int* start, int w, int uniform, uint64_t* words) {
  auto put = [&](int j, uint64_t sum) {
    if constexpr (kFirst) {
      words[j] = sum;
    } else {
      words[j] += sum;
    }
  };
  if (uniform == 3) {
    // 2400 / 800 and the like: every cell three pixels wide.
    for (int j = 0; j < w; ++j, row += 3) put(j, table[row[0]] + table[row[1]] + table[row[2]]);
  } else {
    for (int j = 0; j < w; ++j) put(j, CellSum(table, row + start[j], start[j + 1] - start[j]));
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
  const int uniform = kPageWidth % w == 0 ? kPageWidth / w : 0;  // the width of every cell, or 0
  uint64_t* words = lines->words.data();
  for (int i = first; i < end; ++i) {
    const int y0 = i * kPageHeight / job.height;
    const int y1 = (i + 1) * kPageHeight / job.height;
    const uint32_t rows = static_cast<uint32_t>(y1 - y0);
    // Source rows the same as those of the output row before (blank
    // stretches of a page) give the same output row: one comparison of the
    // two adjacent bands instead of a sum a pixel.
    if (i > first) {
      const int before = (i - 1) * kPageHeight / job.height;
      if (y0 - before == y1 - y0 &&
          std::memcmp(job.raster + static_cast<size_t>(before) * job.rowBytes,
                      job.raster + static_cast<size_t>(y0) * job.rowBytes, rows * job.rowBytes) == 0) {
        uint8_t* out = job.out->pixels.data() + static_cast<size_t>(i) * job.out->stride;
        std::memcpy(out, out - job.out->stride, 3 * static_cast<size_t>(w));
        continue;
      }
    }
    // Cells of up to 8224 pixels are summed in their packed words alone.
    const bool spread = rows > rowsPerWord;
    if (spread) std::fill(lines->totals.begin(), lines->totals.end(), 0u);
    uint32_t inWords = 0;
    const uint8_t* band = job.raster + static_cast<size_t>(y0) * job.rowBytes;
    if (!spread && rows > 1 && std::memcmp(band, band + job.rowBytes, (rows - 1) * job.rowBytes) == 0) {
      // Every row of the band alike (vertical strokes, blank space): one
      // row's sums times the row count, the same words as adding them up.
      const uint8_t* row = band;
      if (!job.eightBit) {
        UnpackGreyRow(row, lines->pixels.data());
        row = lines->pixels.data();
      }
      AddRow<true>(table, row, start, w, uniform, words);
      for (int j = 0; j < w; ++j) words[j] *= rows;
      inWords = rows;
    }
    for (int y = y0 + static_cast<int>(inWords); y < y1; ++y) {
      const uint8_t* row = job.raster + static_cast<size_t>(y) * job.rowBytes;
      if (!job.eightBit) {
        UnpackGreyRow(row, lines->pixels.data());
        row = lines->pixels.data();
      }
      if (inWords == 0)
        AddRow<true>(table, row, start, w, uniform, words);
      else
        AddRow<false>(table, row, start, w, uniform, words);
      if (++inWords == rowsPerWord && spread) {
        SpreadWords(*lines, w);
        inWords = 0;
      }
    }
    if (spread && inWords) SpreadWords(*lines, w);

    // Two cell widths and one row count: two divisors serve the whole row.
    const Divisor byNarrow(narrow * rows), byWide((narrow + 1) * rows);
    uint8_t* out = job.out->pixels.data() + static_cast<size_t>(i) * job.out->stride;
    const uint32_t* totals = lines->totals.data();
    for (int j = 0; j < w; ++j) {
      const Divisor& d = static_cast<uint32_t>(start[j + 1] - start[j]) == narrow ? byNarrow : byWide;
      uint32_t red, green, blue;
      if (spread) {
        red = totals[3 * j], green = totals[3 * j + 1], blue = totals[3 * j + 2];
      } else {
        red = static_cast<uint32_t>(words[j] & kChannelMask);
        green = static_cast<uint32_t>((words[j] >> kChannelBits) & kChannelMask);
        blue = static_cast<uint32_t>(words[j] >> (2 * kChannelBits));
      }
      out[3 * j] = static_cast<uint8_t>(d.Divide(blue));
      out[3 * j + 1] = static_cast<uint8_t>(d.Divide(green));
      out[3 * j + 2] = static_cast<uint8_t>(d.Divide(red));
    }
  }
}

// Output rows handed out in chunks to whichever thread asks next: a thread
// that starts late on a busy machine finds its share done by the others
// instead of holding up the whole reduction.
struct RowChunks {
  const Reduction* job;
  int height, chunk;
  std::atomic<int> next{0};
};

// One thread's part: its own working lines, the shared chunks.
struct Taker {
  RowChunks* chunks;
  Lines* lines;
  void Run() const {
    RowChunks& c = *chunks;
    for (int first; (first = c.next.fetch_add(c.chunk, std::memory_order_relaxed)) < c.height;)
      ReduceRows(*c.job, first, std::min(first + c.chunk, c.height), lines);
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

    Channels channels;
    const Rgb* palette = eightBit ? kColorPalette : kGreyPalette;
    for (uint32_t v = 0; v < ColoursUsed(eightBit); ++v) {
      channels.packed[v] = uint64_t{palette[v].red} | uint64_t{palette[v].green} << kChannelBits |
                           uint64_t{palette[v].blue} << (2 * kChannelBits);
    }

    const Reduction job{raster, eightBit, RowBytes(eightBit), width, height, &columnStart, &channels, &image};
    const int parts = std::clamp(threads, 1, std::min(height, 64));
    std::vector<Lines> lines;
    lines.reserve(static_cast<size_t>(parts));
    for (int p = 0; p < parts; ++p) lines.emplace_back(width);
    // About four chunks a thread, of at least 8 rows.
    RowChunks chunks{&job, height, std::max(8, height / (4 * parts))};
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
