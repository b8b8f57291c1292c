// SPDX-License-Identifier: Apache-2.0
// The floor (one page raster written, then read once on another processor,
// where the next stage reads it), the cached memset for reference, and
// RenderPage on the samples and on the dense page, in both depths.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bench_support.h"
#include "dense_page.h"
#include "pelmora/render.h"

namespace pelmora::bench {
namespace {

const char* DepthName(bool eightBit) { return eightBit ? "colour" : "grey"; }

// Every byte of the raster written once by memset. The raster stays in this
// processor's cache, which a page never does on its way to the next stage:
// printed for reference only.
void MemsetCached(benchmark::State& state, bool eightBit) {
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

// A reader on another processor: each Read() has it read every 8 bytes of
// the raster once (as the next stage, a PNG encoder or the screen copy, reads
// the page) and returns when it has. Both threads are pinned, the reader to
// a processor other than the caller's, for the life of the object.
class RemoteReader {
 public:
  RemoteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    haveMask_ = pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) == 0;
    saved_ = allowed;
    const int here = sched_getcpu();
    int there = -1;
    for (int c = 0; c < CPU_SETSIZE && haveMask_; ++c) {
      if (CPU_ISSET(c, &allowed) && c != here) {
        there = c;
        break;
      }
    }
    if (haveMask_ && here >= 0 && there >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(here, &one);
      pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    }
    thread_ = std::thread([this, there] {
      if (there >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(there, &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
      }
      uint64_t seen = 0;
      for (;;) {
        uint64_t now;
        while ((now = go_.load(std::memory_order_acquire)) == seen) {
#if defined(__SSE2__)
          _mm_pause();
#endif
        }
        if (now == kStop) return;
        seen = now;
        uint64_t sum = 0;
        const size_t words = size_ / 8;
        for (size_t i = 0; i < words; ++i) {
          uint64_t w;
          std::memcpy(&w, data_ + 8 * i, 8);
          sum += w;
        }
        benchmark::DoNotOptimize(sum);
        done_.store(seen, std::memory_order_release);
      }
    });
  }
  ~RemoteReader() {
    go_.store(kStop, std::memory_order_release);
    thread_.join();
    if (haveMask_) pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
  }
  RemoteReader(const RemoteReader&) = delete;
  RemoteReader& operator=(const RemoteReader&) = delete;

  void Read() {
    const uint64_t n = ++count_;
    go_.store(n, std::memory_order_release);
    while (done_.load(std::memory_order_acquire) != n) {
#if defined(__SSE2__)
      _mm_pause();
#endif
    }
  }

 private:
  static constexpr uint64_t kStop = ~uint64_t{0};
  const uint8_t* data_;
  size_t size_;
  std::atomic<uint64_t> go_{0}, done_{0};
  uint64_t count_ = 0;
  cpu_set_t saved_;
  bool haveMask_ = false;
  std::thread thread_;
};

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using AlignedRaster = std::unique_ptr<uint8_t, FreeDeleter>;

AlignedRaster NewRaster(size_t size) {
  AlignedRaster raster(static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) / 64 * 64)));
  std::memset(raster.get(), 0xAA, size);
  return raster;
}

// Fills the raster with value by streaming stores, which go to memory past
// the caches (as the renderer's rows go out).
void StreamFill(uint8_t* raster, size_t size, uint8_t value) {
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(raster + i), v);
    _mm_stream_si128(reinterpret_cast<__m128i*>(raster + i + 16), v);
    _mm_stream_si128(reinterpret_cast<__m128i*>(raster + i + 32), v);
    _mm_stream_si128(reinterpret_cast<__m128i*>(raster + i + 48), v);
  }
  std::memset(raster + i, value, size - i);
  _mm_sfence();
#else
  std::memset(raster, value, size);
#endif
}

// The floor: the raster written (by memset, or by streaming stores), then
// read once on another processor. The ratio table takes the faster of the two.
void Floor(benchmark::State& state, bool eightBit, bool streaming) {
  const size_t size = eightBit ? kColourRasterBytes : kGreyRasterBytes;
  const AlignedRaster raster = NewRaster(size);
  const uint8_t value = eightBit ? 7 : 0;
  RemoteReader reader(raster.get(), size);
  for (auto _ : state) {
    if (streaming) {
      StreamFill(raster.get(), size, value);
    } else {
      std::memset(raster.get(), value, size);
    }
    benchmark::ClobberMemory();
    reader.Read();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// RenderPage of a report, then the raster read once on another processor:
// the page as the floor measures it.
void RenderThenRead(benchmark::State& state, const std::vector<uint8_t>& report, bool eightBit) {
  const size_t size = eightBit ? kColourRasterBytes : kGreyRasterBytes;
  const AlignedRaster raster = NewRaster(size);
  RemoteReader reader(raster.get(), size);
  for (auto _ : state) {
    const int16_t status =
        RenderPage(raster.get(), report.data(), static_cast<uint32_t>(report.size()), eightBit ? 1 : 0);
    if (status != kStatusOk) {
      state.SkipWithError("RenderPage refused the report");
      break;
    }
    benchmark::ClobberMemory();
    reader.Read();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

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
    const std::string depth = DepthName(eightBit);
    benchmark::RegisterBenchmark(("BM_Floor/store/" + depth).c_str(), Floor, eightBit, false)
        ->UseRealTime()
        ->ComputeStatistics("min", Fastest);
    benchmark::RegisterBenchmark(("BM_Floor/stream/" + depth).c_str(), Floor, eightBit, true)
        ->UseRealTime()
        ->ComputeStatistics("min", Fastest);
    benchmark::RegisterBenchmark(("BM_MemsetCached/" + depth).c_str(), MemsetCached, eightBit);
    benchmark::RegisterBenchmark(("BM_RenderThenRead/minimal/" + depth).c_str(), RenderThenRead,
                                 ReadFileBytes(SamplesDir() + "/minimal.kxr"), eightBit)
        ->UseRealTime()
        ->ComputeStatistics("min", Fastest);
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
