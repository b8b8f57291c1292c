// The archive search over 20000 generated reports: the search core against
// the least a search must do (list the folder, open each file, read 114
// bytes, close it), and the pelmora-find process against grep.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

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

}  // namespace

void RegisterSearchBenchmarks() {
  benchmark::RegisterBenchmark("BM_SearchCore", SearchCore)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ReadHeadsFloor", ReadHeadsFloor)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FindProcess", FindProcess)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_GrepProcess", GrepProcess)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace pelmora::bench
