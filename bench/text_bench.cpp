// SPDX-License-Identifier: Apache-2.0
// The page's text: of one report, and searched over an archive of reports
// with the texts of real exams, against the least such a search must do
// (read every file whole) on as many threads as the search's readers; and
// pelmora-find --text over 100 000 of them.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include "archive/archive_walker.h"
#include "bench_support.h"
#include "pelmora/render.h"

namespace pelmora::bench {
namespace {

constexpr const char* kWords = "occlusion";

void PageTextOf(benchmark::State& state, const std::string& sample) {
  const std::vector<uint8_t> report = ReadFileBytes(std::string(PELMORA_SAMPLES_DIR) + "/" + sample + ".kxr");
  PageText text;  // one object for every call, as a search uses it
  for (auto _ : state) {
    if (ReadPageText(text, report.data(), static_cast<uint32_t>(report.size()), DataFolders{}) != kStatusOk) {
      state.SkipWithError("the sample was refused");
      break;
    }
    benchmark::DoNotOptimize(text.reading.data());
  }
  state.counters["texts"] = static_cast<double>(text.texts.size());
}

void TextSearch(benchmark::State& state) {
  const std::string folder = GeneratedArchive(static_cast<int>(state.range(0)), true);
  size_t matches = 0, searched = 0;
  for (auto _ : state) {
    ArchiveWalker walker(QString::fromStdString(folder), SearchCriteria{{}, {}, {}, QString::fromLatin1(kWords)});
    if (!walker.Start().ok()) {
      state.SkipWithError("cannot list the archive");
      break;
    }
    std::vector<ResultRow> rows;
    while (walker.SearchBatch(1000, [&](const ResultRow& row) { rows.push_back(row); })) {
    }
    benchmark::DoNotOptimize(rows.data());
    matches = rows.size();
    searched = static_cast<size_t>(walker.FilesSearched());
  }
  state.counters["files"] = static_cast<double>(searched);
  state.counters["matches"] = static_cast<double>(matches);
}

// List the folder, then open, read to its end and close every file, the
// names in equal parts on the search's number of reader threads.
void ReadWholeFiles(benchmark::State& state) {
  const std::string folder = GeneratedArchive(static_cast<int>(state.range(0)), true);
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, ArchiveWalker::kReaders);
  std::vector<std::vector<uint8_t>> buffers(static_cast<size_t>(threads), std::vector<uint8_t>(65536));
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = OnFilesInParts(folder, threads, [&](int at, const char* name, int part) -> int64_t {
      const int fd = ::openat(at, name, O_RDONLY);
      if (fd < 0) return 0;
      std::vector<uint8_t>& buffer = buffers[part];
      int64_t read = 0;
      for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) read += n;
      ::close(fd);
      benchmark::DoNotOptimize(buffer.data());
      return read;
    });
    if (bytes < 0) {
      state.SkipWithError("cannot list the archive");
      break;
    }
  }
  state.counters["threads"] = threads;
  state.counters["bytes"] = static_cast<double>(bytes);
}

// pelmora-find --text over the archive, a whole process.
void FindTextProcess(benchmark::State& state) {
  const std::string folder = GeneratedArchive(static_cast<int>(state.range(0)), true);
  const std::string program = BinDir() + "/pelmora-find";
  for (auto _ : state) {
    if (RunProcess({program, "--text", kWords, folder}).exitStatus != 0) {
      state.SkipWithError("pelmora-find failed");
      break;
    }
  }
}

}  // namespace

void RegisterTextBenchmarks() {
  for (const char* sample : {"arterial", "venous"})
    benchmark::RegisterBenchmark((std::string("BM_PageText/") + sample).c_str(), PageTextOf, std::string(sample))
        ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_TextSearch", TextSearch)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ReadWholeFiles", ReadWholeFiles)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FindTextProcess", FindTextProcess)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond)
      ->Iterations(3);
}

}  // namespace pelmora::bench
