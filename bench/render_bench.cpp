// SPDX-License-Identifier: Apache-2.0
// The floor (one page raster written once) and RenderPage on the samples and
// on the dense page, in both depths.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dense_page.h"
#include "pelmora/render.h"

namespace pelmora::bench {
namespace {

const char* DepthName(bool eightBit) { return eightBit ? "colour" : "grey"; }

// The least any renderer does: every byte of the raster written once.
void Floor(benchmark::State& state, bool eightBit) {
  const size_t size = eightBit ? kColourRasterBytes : kGreyRasterBytes;
  std::vector<uint8_t> raster(size, 0xAA);
  const int value = eightBit ? 7 : 0;
  for (auto _ : state) {
    std::memset(raster.data(), value, size);
    benchmark::DoNotOptimize(raster.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void Render(benchmark::State& state, const std::vector<uint8_t>& report, bool eightBit) {
  std::vector<uint8_t> raster(eightBit ? kColourRasterBytes : kGreyRasterBytes, 0xAA);
  for (auto _ : state) {
    const int16_t status =
        RenderPage(raster.data(), report.data(), static_cast<uint32_t>(report.size()), eightBit ? 1 : 0);
    if (status != kStatusOk) {
      state.SkipWithError("RenderPage refused the report");
      break;
    }
    benchmark::DoNotOptimize(raster.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raster.size()));
}

}  // namespace

void RegisterRenderBenchmarks() {
  // PELMORA_BENCH_DUMP=DIR writes the dense report and its page to DIR, to look at.
  if (const char* dump = std::getenv("PELMORA_BENCH_DUMP")) {
    WriteFileBytes(std::string(dump) + "/dense.kxr", DenseReportBytes());
    PageAsIndexedImage(RenderedPage(DenseReportBytes(), true)).save(QString::fromLocal8Bit(dump) + "/dense.png");
  }
  for (bool eightBit : {true, false}) {
    benchmark::RegisterBenchmark((std::string("BM_Floor/") + DepthName(eightBit)).c_str(), Floor, eightBit);
  }
  for (bool eightBit : {true, false}) {
    for (const std::string& name : SampleNames()) {
      const std::vector<uint8_t> report = ReadFileBytes(SamplesDir() + "/" + name + ".kxr");
      benchmark::RegisterBenchmark(("BM_RenderPage/" + name + "/" + DepthName(eightBit)).c_str(), Render, report,
                                   eightBit);
    }
    benchmark::RegisterBenchmark((std::string("BM_RenderPage/dense/") + DepthName(eightBit)).c_str(), Render,
                                 DenseReportBytes(), eightBit);
  }
}

}  // namespace pelmora::bench
