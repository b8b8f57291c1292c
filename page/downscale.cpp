// The integer area average that reduces the page for the fit zoom modes, and
// the row conversion of its 24-bit result.
#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "page/page_files.h"

namespace pelmora::page {

namespace {

// Palette channels by pixel value. Values without a palette colour read as
// black, as their zero slots in the bitmap header say.
struct Channels {
  uint32_t red[256] = {}, green[256] = {}, blue[256] = {};
};

struct Reduction {
  const uint8_t* raster;
  uint32_t rowBytes;
  int width, height;
  const std::vector<int>* columnStart;  // width + 1 entries: cell j covers [start[j], start[j + 1])
  const Channels* channels;
  RgbImage* out;
};

template <bool kEightBit>
inline uint8_t SourcePixel(const uint8_t* row, int x) {
  if constexpr (kEightBit) {
    return row[x];
  } else {
    const uint8_t pair = row[x >> 1];
    return (x & 1) ? (pair & 0x0F) : (pair >> 4);
  }
}

// Output rows [first, end): each row sums its source rows into one line of
// per-column channel totals, then divides by the cell's pixel count.
// sums has 3 * width entries; it is allocated by the caller so that a worker
// thread never allocates (and so never throws).
template <bool kEightBit>
void ReduceRows(const Reduction& job, int first, int end, std::vector<uint32_t>& sums) {
  const int w = job.width;
  const std::vector<int>& start = *job.columnStart;
  const Channels& c = *job.channels;
  for (int i = first; i < end; ++i) {
    const int y0 = i * kPageHeight / job.height;
    const int y1 = (i + 1) * kPageHeight / job.height;
    std::fill(sums.begin(), sums.end(), 0u);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = job.raster + static_cast<size_t>(y) * job.rowBytes;
      for (int j = 0; j < w; ++j) {
        uint32_t r = 0, g = 0, b = 0;
        for (int x = start[j]; x < start[j + 1]; ++x) {
          const uint8_t v = SourcePixel<kEightBit>(row, x);
          r += c.red[v];
          g += c.green[v];
          b += c.blue[v];
        }
        sums[3 * j] += r;
        sums[3 * j + 1] += g;
        sums[3 * j + 2] += b;
      }
    }
    uint8_t* out = job.out->pixels.data() + static_cast<size_t>(i) * job.out->stride;
    const uint32_t rows = static_cast<uint32_t>(y1 - y0);
    for (int j = 0; j < w; ++j) {
      const uint32_t count = static_cast<uint32_t>(start[j + 1] - start[j]) * rows;
      out[3 * j] = static_cast<uint8_t>(sums[3 * j + 2] / count);
      out[3 * j + 1] = static_cast<uint8_t>(sums[3 * j + 1] / count);
      out[3 * j + 2] = static_cast<uint8_t>(sums[3 * j] / count);
    }
  }
}

void RunRows(const Reduction& job, bool eightBit, int first, int end, std::vector<uint32_t>* sums) {
  if (eightBit)
    ReduceRows<true>(job, first, end, *sums);
  else
    ReduceRows<false>(job, first, end, *sums);
}

}  // namespace

bool AverageDownscale(const uint8_t* raster, bool eightBit, int width, int height, RgbImage& out,
                      int threads) {
  out = RgbImage{};
  // Larger sizes would leave cells without a source pixel.
  if (!raster || width < 1 || width > kPageWidth || height < 1 || height > kPageHeight) return false;
  try {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.stride = (3u * static_cast<uint32_t>(width) + 3u) & ~3u;
    image.pixels.assign(static_cast<size_t>(image.stride) * height, 0);

    std::vector<int> columnStart(static_cast<size_t>(width) + 1);
    for (int j = 0; j <= width; ++j) columnStart[j] = j * kPageWidth / width;

    Channels channels;
    const Rgb* palette = eightBit ? kColorPalette : kGreyPalette;
    for (uint32_t v = 0; v < ColoursUsed(eightBit); ++v) {
      channels.red[v] = palette[v].red;
      channels.green[v] = palette[v].green;
      channels.blue[v] = palette[v].blue;
    }

    const Reduction job{raster, RowBytes(eightBit), width, height, &columnStart, &channels, &image};
    const int parts = std::clamp(threads, 1, std::min(height, 64));
    const int band = (height + parts - 1) / parts;
    std::vector<std::vector<uint32_t>> sums(static_cast<size_t>(parts),
                                            std::vector<uint32_t>(3 * static_cast<size_t>(width)));
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(parts));
    int first = 0;
    int p = 0;
    for (; p + 1 < parts && first + band < height; ++p, first += band) {
      try {
        workers.emplace_back(RunRows, std::cref(job), eightBit, first, first + band, &sums[p]);
      } catch (const std::system_error&) {
        RunRows(job, eightBit, first, first + band, &sums[p]);  // no thread to spare: do it here
      }
    }
    RunRows(job, eightBit, first, height, &sums[p]);
    for (std::thread& t : workers) t.join();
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
