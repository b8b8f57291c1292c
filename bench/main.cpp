// SPDX-License-Identifier: Apache-2.0
// pelmora-bench: the renderer, the page reduction, the archive search and
// the command-line tools measured against their floors and their peers in
// one run, followed by a table of the ratios and their targets.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace pelmora::bench {
void RegisterRenderBenchmarks();
void RegisterPeerBenchmarks();
void RegisterDownscaleBenchmarks();
void RegisterSearchBenchmarks();
void RegisterViewerSearchBenchmarks();
void RegisterOpenBenchmarks();
void RegisterProcessBenchmarks();
void RegisterPngBenchmarks();
void RegisterExportBenchmarks();
void RegisterIndexBenchmarks();
void RegisterTextBenchmarks();

namespace {

struct Result {
  double seconds = 0;  // real time of one iteration
  double best = 0;     // of the fastest repetition, when the case computes it (0: not)
  std::map<std::string, double> counters;
};

// Passes every run on to the chosen format and keeps the times (the median
// when repetitions give one) for the ratio table.
class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  explicit RatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner) : inner_(std::move(inner)) {}

  bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    inner_->ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      std::string key = run.run_name.function_name;
      if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
      // The fastest repetition, where a case asks for it (the floors).
      if (aggregate && run.aggregate_name == "min") {
        results_[key].best = run.real_accumulated_time / static_cast<double>(run.iterations);
        continue;
      }
      if (aggregate && run.aggregate_name != "median") continue;
      // A median replaces the single runs; without repetitions the last run counts.
      if (!aggregate && medians_.count(key)) continue;
      if (aggregate) medians_[key] = true;
      Result& r = results_[key];
      // A median keeps the iteration count of its repetitions.
      r.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      for (const auto& [name, counter] : run.counters) r.counters[name] = counter.value;
    }
  }
  void Finalize() override { inner_->Finalize(); }

  const std::map<std::string, Result>& results() const { return results_; }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
  std::map<std::string, Result> results_;
  std::map<std::string, bool> medians_;
};

struct Ratio {
  std::string what;
  double value;
  std::string target;
  bool met;
};

void PrintRatios(const std::map<std::string, Result>& results, std::FILE* to) {
  auto time = [&](const std::string& key) -> double {
    const auto it = results.find(key);
    return it == results.end() ? 0.0 : it->second.seconds;
  };
  std::vector<Ratio> ratios;
  auto atMost = [&](const std::string& what, const std::string& a, const std::string& b, double limit) {
    if (time(a) > 0 && time(b) > 0)
      ratios.push_back({what, time(a) / time(b), "<= " + std::to_string(limit).substr(0, 4), time(a) / time(b) <= limit});
  };
  auto atLeast = [&](const std::string& what, const std::string& a, const std::string& b, double limit) {
    if (time(a) > 0 && time(b) > 0)
      ratios.push_back({what, time(a) / time(b), ">= " + std::to_string(limit).substr(0, 4), time(a) / time(b) >= limit});
  };
  // The floor: the raster written by the faster of ordinary and streaming
  // stores, then read once on another processor; the empty page is measured
  // the same way (rendered, then read there). These four take their fastest
  // repetition: on a busy machine the pinned reader's processor is shared
  // with other work, which medians of a few repetitions still show.
  auto fastest = [&](const std::string& key) -> double {
    const auto it = results.find(key);
    if (it == results.end()) return 0.0;
    return it->second.best > 0 ? it->second.best : it->second.seconds;
  };
  for (const std::string depth : {"colour", "grey"}) {
    const double store = fastest("BM_Floor/store/" + depth), stream = fastest("BM_Floor/stream/" + depth);
    const double floor = store > 0 && stream > 0 ? std::min(store, stream) : std::max(store, stream);
    const double page = fastest("BM_RenderThenRead/minimal/" + depth);
    if (floor > 0 && page > 0)
      ratios.push_back({"empty page + read / floor, " + depth, page / floor, "<= 1.30", page / floor <= 1.3});
    // For reference: the empty page against a memset that stays in the cache.
    const double cached = time("BM_MemsetCached/" + depth), alone = time("BM_RenderPage/minimal/" + depth);
    if (cached > 0 && alone > 0)
      ratios.push_back({"empty page / cached memset, " + depth, alone / cached, "reference", true});
  }
  atLeast("QPainter peer / dense page, colour", "BM_QPainterPeer/dense", "BM_RenderPage/dense/colour", 3.0);
  atLeast("Qt smooth, indexed / AverageDownscale", "BM_QtSmoothScale", "BM_AverageDownscale", 2.0);
  atLeast("Qt smooth, RGB32 / AverageDownscale", "BM_QtSmoothScaleRGB32", "BM_AverageDownscale", 1 / 0.7);
  atMost("search core / read-heads floor", "BM_SearchCore", "BM_ReadHeadsFloor", 1.3);
  atMost("viewer search / search core, 5000 reports", "BM_ViewerSearch/5000", "BM_SearchCore/5000", 1.5);
  for (const char* n : {"1", "2", "4", "8"})
    atMost(std::string("send 500 reports / storescu, ") + n + (n[0] == '1' ? " association" : " associations"),
           std::string("BM_SendArchive/") + n, std::string("BM_StorescuPeer/") + n, 1.2);
  atLeast("grep -rlai / pelmora-find", "BM_GrepProcess", "BM_FindProcess", 1.0);
  for (const char* n : {"100000", "1000000"}) {
    const std::string size = n;
    atMost("pelmora-find / 4-thread head reader, " + size, "BM_FindProcess/" + size, "BM_ReadHeadsThreads/" + size,
           1.15);
    atMost("index build / 4-thread head reader, " + size, "BM_IndexBuild/" + size, "BM_ReadHeadsThreads/" + size, 1.3);
    atMost("index update, 1 % changed / list + read, " + size, "BM_IndexUpdate/" + size, "BM_UpdateFloor/" + size,
           1.2);
    if (const double query = time("BM_IndexedFind/" + size); query > 0)
      ratios.push_back({"indexed name query, " + size + ", seconds", query, "<= 0.10", query <= 0.1});
    // For reference: the statx of every file that the query cannot do without.
    if (const double check = time("BM_CheckFloor/" + size); check > 0)
      ratios.push_back({"statx of every file, " + size + ", seconds", check, "reference", true});
  }
  atMost("text search / read whole files, 5000 reports", "BM_TextSearch/5000", "BM_ReadWholeFiles/5000", 1.5);
  if (const double find = time("BM_FindTextProcess/100000"); find > 0)
    ratios.push_back({"pelmora-find --text, 100000 reports (s)", find, "<= 2.00", find <= 2.0});
  for (const char* report : {"arterial", "dense"}) {
    atMost(std::string("open to paint / render + downscale, ") + report, std::string("BM_OpenToPaint/") + report,
           std::string("BM_RenderThenDownscale/") + report, 1.5);
  }
  // PNG pages: libpng's time over ours, our file size over libpng's, per page.
  for (const auto& [key, result] : results) {
    if (key.rfind("BM_EncodePng/", 0) != 0 || key.find("/threads") != std::string::npos) continue;
    const std::string page = key.substr(std::string("BM_EncodePng/").size());
    const std::string peer = "BM_LibpngDefaultPeer/" + page;
    atLeast("libpng default / EncodePng, " + page, peer, key, 2.0);
    const auto ours = result.counters.find("file_bytes");
    const auto theirs = results.find(peer);
    if (ours != result.counters.end() && theirs != results.end() && theirs->second.counters.count("file_bytes")) {
      const double size = ours->second / theirs->second.counters.at("file_bytes");
      ratios.push_back({"PNG size / libpng default, " + page, size, "<= 1.10", size <= 1.1});
    }
  }
  for (const char* report : {"arterial", "dense"}) {
    atMost(std::string("one page to PNG / to BMP, ") + report, std::string("BM_RenderMemory/") + report + "/png",
           std::string("BM_RenderMemory/") + report + "/bmp", 2.0);
  }
  // Batch: throughput of N jobs over that of one job.
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::string one = "BM_Batch/jobs/1", many = "BM_Batch/jobs/" + std::to_string(processors);
  if (processors > 1 && time(one) > 0 && time(many) > 0) {
    const double speedup = time(one) / time(many);
    const double limit = 0.7 * std::min(processors, 8);
    ratios.push_back({"batch speed-up, " + std::to_string(processors) + " jobs / 1 job", speedup,
                      ">= " + std::to_string(limit).substr(0, 4), speedup >= limit});
  }
  // Batch to PNG against the same batch to BMP, both with one job a processor.
  const std::string bmp = "BM_Batch/bmp/jobs/" + std::to_string(processors);
  if (time(many) > 0 && time(bmp) > 0) {
    const double share = time(bmp) / time(many);
    ratios.push_back({"batch PNG / BMP throughput, " + std::to_string(processors) + " jobs", share, ">= 0.50",
                      share >= 0.5});
  }
  for (const auto& [key, result] : results) {
    const auto it = result.counters.find("peak_rss_MB");
    if (it == result.counters.end()) continue;
    ratios.push_back({"peak MB, " + key.substr(key.find('/') + 1), it->second, "<= 24", it->second <= 24.0});
  }
  if (ratios.empty()) return;
  std::fprintf(to, "\n%-48s %10s %10s  %s\n", "Ratio", "value", "target", "");
  for (const Ratio& r : ratios)
    std::fprintf(to, "%-48s %10.2f %10s  %s\n", r.what.c_str(), r.value, r.target.c_str(),
                 r.target == "reference" ? "" : r.met ? "met" : "NOT MET");
}

// pelmora-bench --peak-rss-of PROGRAM ARGS...: runs the program and prints
// its peak resident set in kilobytes (the program's own standard output
// goes to /dev/null). A child inherits the peak of the
// memory it was forked from, so the measurement runs from this fresh, small
// process instead of from the benchmark with its archive and images.
int PeakRssOf(char** argv) {
  const pid_t pid = ::fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    // The program's own output is not wanted: standard output carries the figure.
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, STDOUT_FILENO);
    ::execvp(argv[0], argv);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  std::printf("%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

std::string FormatArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) return argv[i] + 19;
  }
  return "console";
}

}  // namespace
}  // namespace pelmora::bench

int main(int argc, char** argv) {
  using namespace pelmora::bench;
  if (argc >= 3 && std::strcmp(argv[1], "--peak-rss-of") == 0) return PeakRssOf(argv + 2);
  // The document, the search dialog and the QPainter peer need an application
  // object, never a screen.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const std::string format = FormatArgument(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  RegisterRenderBenchmarks();
  RegisterPeerBenchmarks();
  RegisterDownscaleBenchmarks();
  RegisterSearchBenchmarks();
  RegisterViewerSearchBenchmarks();
  RegisterOpenBenchmarks();
  RegisterPngBenchmarks();
  RegisterProcessBenchmarks();
  RegisterExportBenchmarks();
  RegisterIndexBenchmarks();
  RegisterTextBenchmarks();

  std::unique_ptr<benchmark::BenchmarkReporter> inner;
  if (format == "json")
    inner = std::make_unique<benchmark::JSONReporter>();
  else
    inner = std::make_unique<benchmark::ConsoleReporter>();
  RatioReporter reporter(std::move(inner));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The table goes where it cannot spoil a machine-read format.
  PrintRatios(reporter.results(), format == "console" ? stdout : stderr);
  benchmark::Shutdown();
  RemoveScratchDir();
  return 0;
}
