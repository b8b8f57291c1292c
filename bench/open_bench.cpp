// SPDX-License-Identifier: Apache-2.0
// Open to first paint: a report document opened from its file and its
// display bitmap prepared for a 1000 x 800 fit-to-window view, against
// RenderPage and AverageDownscale alone on the same report.
#include <benchmark/benchmark.h>

#include <thread>

#include "bench_support.h"
#include "dense_page.h"
#include "document/pelmora_doc.h"
#include "document/testing_host.h"
#include "page/page_files.h"
#include "pelmora/render.h"

namespace pelmora::bench {
namespace {

// Measures what the document adds to bare rendering and reduction. Both benchmarks derive the
// target size from the same client area, so they produce equally large bitmaps. OpenToPaint starts
// from the file in each iteration, whereas RenderThenDownscale loads the report once and times the
// two calls. PrintRatios divides the first by the run of the second with one thread per processor
// and expects at most 1.5.
constexpr int kClientWidth = 1000, kClientHeight = 800;

// The name "dense" stands for the generated page, whose file DenseReportFile supplies; other names
// are files in the samples folder.
std::string ReportPath(const std::string& name) {
  if (name != "dense") return SamplesDir() + "/" + name + ".kxr";
  return DenseReportFile();
}

void OpenToPaint(benchmark::State& state, const std::string& report) {
  const QString path = QString::fromStdString(ReportPath(report));
  const page::PageSize fit = page::FitToWindowSize(kClientWidth, kClientHeight);
  TestingHost host;  // colour pages, several documents
  for (auto _ : state) {
    // A new document for each iteration, so no page from the previous one can be reused. Its
    // destruction falls within the timed loop too.
    CPelmoraDoc doc(host);
    if (!doc.OnOpenDocument(path)) {
      state.SkipWithError("the document did not open");
      break;
    }
    const QImage shown = doc.PrepareDisplayBitmap(fit.width, fit.height);
    benchmark::DoNotOptimize(shown.constBits());
  }
  state.counters["width"] = fit.width;
  state.counters["height"] = fit.height;
}

// The same work without the document: the report already in memory, the
// raster already allocated.
void RenderThenDownscale(benchmark::State& state, const std::string& report, int threads) {
  const std::vector<uint8_t> bytes = ReadFileBytes(ReportPath(report));
  const page::PageSize fit = page::FitToWindowSize(kClientWidth, kClientHeight);
  std::vector<uint8_t> raster(kColourRasterBytes);
  page::RgbImage out;
  for (auto _ : state) {
    // The reduction runs only after RenderPage reported success, so it does not read a raster left
    // by a failed rendering.
    if (RenderPage(raster.data(), bytes.data(), static_cast<uint32_t>(bytes.size()), 1) != kStatusOk ||
        !page::AverageDownscale(raster.data(), true, fit.width, fit.height, out, threads)) {
      state.SkipWithError("render or downscale failed");
      break;
    }
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.counters["threads"] = threads;
}

}  // namespace

void RegisterOpenBenchmarks() {
  // An unknown processor count is reported as 0 and taken as 1.
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (const char* report : {"arterial", "dense"}) {
    benchmark::RegisterBenchmark((std::string("BM_OpenToPaint/") + report).c_str(), OpenToPaint, report)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_RenderThenDownscale/") + report).c_str(), RenderThenDownscale,
                                 report, processors)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    // The single-threaded run has a name of its own and does not enter the ratio table.
    benchmark::RegisterBenchmark((std::string("BM_RenderThenDownscale/") + report + "/one_thread").c_str(),
                                 RenderThenDownscale, report, 1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace pelmora::bench
