// SPDX-License-Identifier: Apache-2.0
// Whole processes: pelmora-render over a batch of 64 reports to PNG with one
// job and with one job per processor, and to BMP with one job per processor;
// the peak memory of rendering one page.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "bench_support.h"
#include "dense_page.h"

namespace pelmora::bench {
namespace {

// Runs the built command-line programs as child processes, so start-up and file access count as
// they do for a user. Batch times pelmora-render over one shared set of input files, with a
// separate output folder for each format and job count. RenderMemory is after memory instead: it
// starts pelmora-bench in its --peak-rss-of mode, which runs the renderer and prints the peak. The
// files live in the scratch folder, which main removes after the last benchmark.
constexpr int kBatchReports = 64;

// 64 reports: the samples and the dense page, in turn.
const std::vector<std::string>& BatchReports() {
  // Written once, on the first call, and shared by the later Batch runs.
  static const std::vector<std::string> reports = [] {
    const std::string folder = ScratchDir() + "/batch";
    std::filesystem::create_directories(folder);
    std::vector<std::vector<uint8_t>> sources;
    for (const std::string& name : SampleNames()) sources.push_back(ReadFileBytes(SamplesDir() + "/" + name + ".kxr"));
    sources.push_back(DenseReportBytes());
    std::vector<std::string> paths;
    for (int i = 0; i < kBatchReports; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/report%02d.kxr", i);
      paths.push_back(folder + name);
      // The sources repeat in order: with four of them, report05.kxr would get source 1, since 5 %
      // 4 = 1.
      WriteFileBytes(paths.back(), sources[static_cast<size_t>(i) % sources.size()]);
    }
    return paths;
  }();
  return reports;
}

void Batch(benchmark::State& state, const std::string& format) {
  // The value given to Arg at registration. The library also appends it to the name, giving
  // BM_Batch/jobs/1, the key PrintRatios looks for.
  const int jobs = static_cast<int>(state.range(0));
  const std::string out = ScratchDir() + "/batch-out-" + format + std::to_string(jobs);
  std::filesystem::create_directories(out);
  std::vector<std::string> argv = {BinDir() + "/pelmora-render", "-q", "-f", format, "-d", out, "-j", std::to_string(jobs)};
  // The call to BatchReports creates the input files if need be, and it stands before the loop to
  // keep that out of the time.
  for (const std::string& r : BatchReports()) argv.push_back(r);
  for (auto _ : state) {
    if (RunProcess(argv).exitStatus != 0) {
      state.SkipWithError("pelmora-render failed");
      break;
    }
  }
  // Gives a rate in reports per second: three iterations count as 192 reports.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatchReports);
  state.counters["jobs"] = jobs;
}

// Peak resident memory of pelmora-render for one colour page, as PNG, BMP,
// PDF and DICOM (the format from the file name).
void RenderMemory(benchmark::State& state, const std::string& report, const std::string& format) {
  const std::string source = report == "dense" ? DenseReportFile() : SamplesDir() + "/" + report + ".kxr";
  const std::string out = ScratchDir() + "/memory." + format;
  const std::string rssFile = ScratchDir() + "/memory.rss";
  long peak = 0;
  for (auto _ : state) {
    // The output of the measuring process is collected in rssFile. It passes on the renderer's
    // exit status, so a failed rendering is noticed here.
    const ProcessResult r = RunProcess(
        {BinDir() + "/pelmora-bench", "--peak-rss-of", BinDir() + "/pelmora-render", "-q", "-o", out, source}, rssFile);
    if (r.exitStatus != 0) {
      state.SkipWithError("pelmora-render failed");
      break;
    }
    const std::vector<uint8_t> text = ReadFileBytes(rssFile);
    // The text is a decimal number of kilobytes; atol stops at the line end. The highest value of
    // all iterations is kept.
    peak = std::max(peak, std::atol(std::string(text.begin(), text.end()).c_str()));
  }
  // Kilobytes to megabytes, 20480 becoming 20. PrintRatios holds each result with this counter
  // against a limit of 24.
  state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024.0;
}

}  // namespace

void RegisterProcessBenchmarks() {
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  benchmark::RegisterBenchmark("BM_Batch/jobs", Batch, "png")
      ->Arg(1)
      ->Arg(processors)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Batch/bmp/jobs", Batch, "bmp")
      ->Arg(processors)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  for (const char* report : {"arterial", "dense"}) {
    for (const char* format : {"png", "bmp", "pdf", "dcm"}) {
      benchmark::RegisterBenchmark((std::string("BM_RenderMemory/") + report + "/" + format).c_str(), RenderMemory,
                                   report, format)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace pelmora::bench
