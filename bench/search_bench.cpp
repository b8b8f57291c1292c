// SPDX-License-Identifier: Apache-2.0
// The archive search over 20000 generated reports: the search core against
// the least a search must do (list the folder, open each file, read 114
// bytes, close it), and the pelmora-find process against grep. At archive
// scale (10^5 reports; 10^6 with PELMORA_BENCH_LARGE=1): pelmora-find
// against a plain reader of the reports' head records on four threads.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_walker.h"
#include "bench_support.h"

namespace pelmora::bench {
namespace {

constexpr int kReports = 20000;
constexpr const char* kName = "smith";

std::string Archive() { return GeneratedArchive(kReports); }

void SearchCore(benchmark::State& state) {
  const std::string folder = Archive();
  ArchiveSearch found;
  for (auto _ : state) {
    // Batches of the size the search dialog took per timer message.
    if (!SearchArchive(folder, kName, ArchiveWalker::kBatchEntries, found)) {
      state.SkipWithError("cannot list the archive");
      break;
    }
  }
  state.counters["files"] = found.searched;
  state.counters["matches"] = found.matches;
}

void ReadHeadsFloor(benchmark::State& state) {
  const std::string folder = Archive();
  int files = 0;
  for (auto _ : state) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
      state.SkipWithError("cannot list the archive");
      break;
    }
    files = 0;
    uint8_t head[114];
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      const int fd = ::openat(::dirfd(dir), e->d_name, O_RDONLY);
      if (fd < 0) continue;
      if (::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head)) ++files;
      ::close(fd);
      benchmark::DoNotOptimize(head);
    }
    ::closedir(dir);
  }
  state.counters["files"] = files;
}

void FindProcess(benchmark::State& state) {
  const std::string folder = Archive();
  const std::string program = BinDir() + "/pelmora-find";
  for (auto _ : state) {
    if (RunProcess({program, "--name", kName, folder}).exitStatus != 0) {
      state.SkipWithError("pelmora-find failed");
      break;
    }
  }
}

void GrepProcess(benchmark::State& state) {
  const std::string folder = Archive();
  for (auto _ : state) {
    // grep exits 0 when it found a match.
    if (RunProcess({"grep", "-rlai", kName, folder}).exitStatus != 0) {
      state.SkipWithError("grep failed");
      break;
    }
  }
}

// The least a threaded search of a large folder does: list it, then open
// each file, read its 4869-byte head record and close it, the names split
// into four equal parts read side by side.
void ReadHeadsThreads(benchmark::State& state) {
  const std::string folder = GeneratedArchive(static_cast<int>(state.range(0)));
  constexpr int kThreads = 4;
  constexpr size_t kHeadRecord = 4869;
  std::vector<std::vector<uint8_t>> heads(kThreads, std::vector<uint8_t>(kHeadRecord));
  int64_t files = 0;
  for (auto _ : state) {
    files = OnFilesInParts(folder, kThreads, [&](int at, const char* name, int part) -> int64_t {
      const int fd = ::openat(at, name, O_RDONLY);
      if (fd < 0) return 0;
      uint8_t* head = heads[part].data();
      const bool read = ::read(fd, head, kHeadRecord) == static_cast<ssize_t>(kHeadRecord);
      ::close(fd);
      benchmark::DoNotOptimize(head);
      return read ? 1 : 0;
    });
    if (files < 0) {
      state.SkipWithError("cannot list the archive");
      break;
    }
  }
  state.counters["files"] = static_cast<double>(files);
}

// pelmora-find --name smith over the archive, a whole process; its peak
// resident set once more after the timed runs, through a fresh helper.
void FindProcessAt(benchmark::State& state) {
  const int reports = static_cast<int>(state.range(0));
  const std::string folder = GeneratedArchive(reports);
  const std::string program = BinDir() + "/pelmora-find";
  for (auto _ : state) {
    if (RunProcess({program, "--name", kName, folder}).exitStatus != 0) {
      state.SkipWithError("pelmora-find failed");
      return;
    }
  }
  const std::string rssFile = ScratchDir() + "/find.rss";
  if (RunProcess({BinDir() + "/pelmora-bench", "--peak-rss-of", program, "--name", kName, folder}, rssFile)
          .exitStatus == 0) {
    std::ifstream in(rssFile);
    long kb = 0;
    in >> kb;
    state.counters["rss_MB"] = static_cast<double>(kb) / 1024.0;
    state.counters["rss_bytes_per_file"] = static_cast<double>(kb) * 1024.0 / reports;
  }
}

// The search core over the archive in the chunks pelmora-find takes.
void SearchCoreAt(benchmark::State& state) {
  const std::string folder = GeneratedArchive(static_cast<int>(state.range(0)));
  ArchiveSearch found;
  for (auto _ : state) {
    if (!SearchArchive(folder, kName, 1000, found)) {
      state.SkipWithError("cannot list the archive");
      break;
    }
  }
  state.counters["matches"] = found.matches;
}

// The sizes of the archive-scale cases.
std::vector<int64_t> LargeArchiveSizes() {
  std::vector<int64_t> sizes{100000};
  if (const char* large = std::getenv("PELMORA_BENCH_LARGE"); large && *large && *large != '0')
    sizes.push_back(1000000);
  return sizes;
}

}  // namespace

void RegisterSearchBenchmarks() {
  benchmark::RegisterBenchmark("BM_SearchCore", SearchCore)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ReadHeadsFloor", ReadHeadsFloor)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FindProcess", FindProcess)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_GrepProcess", GrepProcess)->UseRealTime()->Unit(benchmark::kMillisecond);
  // The core under the viewer's search (BM_ViewerSearch/5000).
  benchmark::RegisterBenchmark("BM_SearchCore", SearchCoreAt)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);
  for (const int64_t n : LargeArchiveSizes()) {
    benchmark::RegisterBenchmark("BM_ReadHeadsThreads", ReadHeadsThreads)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FindProcess", FindProcessAt)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SearchCore", SearchCoreAt)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
}

}  // namespace pelmora::bench
