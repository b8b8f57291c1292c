// SPDX-License-Identifier: Apache-2.0
// PNG pages from rows already rendered, the file into memory: the page
// library's encoder against libpng at its defaults (what most programs write
// with) on the same rows, for every sample and the dense page in both depths.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "dense_page.h"
#include "page/page_files.h"
#include "pelmora/render.h"

namespace pelmora::bench {
namespace {

// Encodes the same rendered rows with WritePagePng and with libpng, each into a vector in memory,
// so no disk time is counted. Rendering happens before the loops. Each pair of benchmarks shares a
// name suffix such as /dense/grey, by which PrintRatios matches an EncodePng result with its peer.
// It compares their times and also their file_bytes counters, so both sides must set that counter.
const char* DepthName(bool eightBit) { return eightBit ? "colour" : "grey"; }

// libpng delivers the file in pieces. The io pointer is the vector given to png_set_write_fn, and
// each piece goes at its end.
void Append(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
// A vector has nothing to flush, but a null callback would make libpng use its own flush function,
// which takes the io pointer for a FILE.
void NoFlush(png_structp) {}

// libpng with nothing set but what the image needs: compression level,
// filters and buffers at their defaults.
bool LibpngDefault(const std::vector<uint8_t>& raster, bool eightBit, std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng error jumps back here with a nonzero value, and both structures are freed. png and
  // info are set before setjmp and not changed until the final destroy, so their values are still
  // defined after the jump. Do not add objects with destructors below this point, as the jump
  // would skip them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, Append, NoFlush);
  // At depth 4 libpng takes two pixels from each byte, so a row of 2400 pixels is 1200 bytes; at
  // depth 8 it is 2400.
  png_set_IHDR(png, info, kPageWidth, kPageHeight, eightBit ? 8 : 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The array has room for the colour palette; a grey page fills and declares just its first
  // ColoursUsed entries.
  png_color palette[page::kColourColours];
  const page::Rgb* colours = eightBit ? page::kColorPalette : page::kGreyPalette;
  for (uint32_t i = 0; i < page::ColoursUsed(eightBit); ++i)
    palette[i] = png_color{colours[i].red, colours[i].green, colours[i].blue};
  png_set_PLTE(png, info, palette, static_cast<int>(page::ColoursUsed(eightBit)));
  png_set_pHYs(png, info, page::kPixelsPerMetre, page::kPixelsPerMetre, PNG_RESOLUTION_METER);
  // Writes the chunks set so far. The palette must be set by now, because a palette image needs it
  // ahead of the pixel data.
  png_write_info(png, info);
  const uint32_t rowBytes = page::RowBytes(eightBit);
  // The raster holds the bottom row first and PNG wants the top row first: y = 0 takes row 3149
  // and y = 3149 takes row 0.
  for (int y = 0; y < kPageHeight; ++y)
    png_write_row(png, raster.data() + static_cast<size_t>(kPageHeight - 1 - y) * rowBytes);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void EncodePng(benchmark::State& state, const std::vector<uint8_t>& report, bool eightBit, int threads) {
  const std::vector<uint8_t> raster = RenderedPage(report, eightBit);
  std::vector<uint8_t> file;
  // Room for 8388608 bytes. clear() keeps the capacity, so a file up to that size never makes the
  // vector grow inside the loop.
  file.reserve(8 << 20);
  for (auto _ : state) {
    file.clear();
    const Status written = page::WritePagePng(
        raster.data(), eightBit,
        [&file](const uint8_t* data, size_t size) {
          file.insert(file.end(), data, data + size);
          return true;
        },
        threads);
    if (!written.ok()) {
      state.SkipWithError(written.reason().c_str());
      break;
    }
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
}

void LibpngDefaultPeer(benchmark::State& state, const std::vector<uint8_t>& report, bool eightBit) {
  const std::vector<uint8_t> raster = RenderedPage(report, eightBit);
  std::vector<uint8_t> file;
  file.reserve(8 << 20);
  for (auto _ : state) {
    file.clear();
    if (!LibpngDefault(raster, eightBit, file)) {
      state.SkipWithError("libpng failed");
      break;
    }
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
}

}  // namespace

void RegisterPngBenchmarks() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> reports;
  // The reports may be local because RegisterBenchmark stores copies of its extra arguments.
  for (const std::string& name : SampleNames()) reports.emplace_back(name, ReadFileBytes(SamplesDir() + "/" + name + ".kxr"));
  reports.emplace_back("dense", DenseReportBytes());
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (bool eightBit : {true, false}) {
    for (const auto& [name, report] : reports) {
      const std::string suffix = "/" + name + "/" + DepthName(eightBit);
      benchmark::RegisterBenchmark(("BM_EncodePng" + suffix).c_str(), EncodePng, report, eightBit, 1)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_LibpngDefaultPeer" + suffix).c_str(), LibpngDefaultPeer, report, eightBit)
          ->Unit(benchmark::kMillisecond);
    }
  }
  // One page on every processor, as pelmora-render writes a single page.
  benchmark::RegisterBenchmark("BM_EncodePng/arterial/colour/threads", EncodePng, reports.front().second, true,
                               processors)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace pelmora::bench
