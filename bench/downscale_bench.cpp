// SPDX-License-Identifier: Apache-2.0
// The page reduced to 800 x 1050: AverageDownscale against Qt's smooth
// scaling of the same page held as an indexed image and as a 32-bit image.
#include <QImage>
#include <benchmark/benchmark.h>

#include <thread>

#include "bench_support.h"
#include "page/page_files.h"

namespace pelmora::bench {
namespace {

// Times the reduction of one rendered colour page by two routes. Both benchmarks start from the
// raster that SamplePage renders once, and do their preparation ahead of the timed loop. The 2400
// x 3150 page shrinks by exactly three each way. PrintRatios in bench/main.cpp finds the results
// by their registered names, and a renamed benchmark silently loses its row there.
constexpr int kWidth = 800, kHeight = 1050;

// The static is filled on the first call, which both benchmarks make before their loops, so
// reading and rendering stay out of the times.
const std::vector<uint8_t>& SamplePage() {
  static const std::vector<uint8_t> page = RenderedPage(ReadFileBytes(SamplesDir() + "/arterial.kxr"), true);
  return page;
}

// hardware_concurrency may return 0 when the count is unknown; that becomes one thread.
int Processors() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

void AverageDownscale(benchmark::State& state, int threads) {
  const std::vector<uint8_t>& raster = SamplePage();
  page::RgbImage out;
  for (auto _ : state) {
    if (!page::AverageDownscale(raster.data(), true, kWidth, kHeight, out, threads)) {
      state.SkipWithError("AverageDownscale failed");
      break;
    }
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.counters["threads"] = threads;
}

void QtSmoothScale(benchmark::State& state, QImage::Format format) {
  QImage image = PageAsIndexedImage(SamplePage());
  // Converted ahead of the loop, so the RGB32 run times the scaling alone.
  if (format != QImage::Format_Indexed8) image = image.convertToFormat(format);
  for (auto _ : state) {
    QImage scaled = image.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(scaled.constBits());
  }
}

}  // namespace

void RegisterDownscaleBenchmarks() {
  benchmark::RegisterBenchmark("BM_AverageDownscale", AverageDownscale, Processors())->UseRealTime();
  benchmark::RegisterBenchmark("BM_AverageDownscale/one_thread", AverageDownscale, 1)->UseRealTime();
  benchmark::RegisterBenchmark("BM_QtSmoothScale", QtSmoothScale, QImage::Format_Indexed8)->UseRealTime();
  benchmark::RegisterBenchmark("BM_QtSmoothScaleRGB32", QtSmoothScale, QImage::Format_RGB32)->UseRealTime();
}

}  // namespace pelmora::bench
