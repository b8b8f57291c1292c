// SPDX-License-Identifier: Apache-2.0
// The archive index at archive scale (10^5 generated reports; 10^6 with
// PELMORA_BENCH_LARGE=1), whole pelmora-find processes: making the index
// against the four-thread head reader (BM_ReadHeadsThreads), a name query
// from an index that is up to date (beside the statx of every file that it
// cannot do without), and the update after 1 % of the files changed against
// listing the folder with every entry's size and times and reading the
// changed files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "support/archive_maker.h"

namespace pelmora::bench {
namespace {

namespace fs = std::filesystem;

// A patient of the generated archive: about one report in 1 150.
constexpr const char* kPatient = "marbleck, jonas";

std::string IndexFile(int64_t reports) { return ScratchDir() + "/index" + std::to_string(reports) + ".sqlite"; }

void RemoveIndex(const std::string& index) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((index + suffix).c_str());
}

bool Find(const std::string& index, const std::string& folder) {
  return RunProcess({BinDir() + "/pelmora-find", "--index", index, "--name", kPatient, folder}).exitStatus == 0;
}

// The index made from nothing: the first search with --index.
void IndexBuild(benchmark::State& state) {
  const std::string folder = GeneratedArchive(static_cast<int>(state.range(0)));
  const std::string index = IndexFile(state.range(0)) + ".build";
  for (auto _ : state) {
    state.PauseTiming();
    RemoveIndex(index);
    state.ResumeTiming();
    if (!Find(index, folder)) {
      state.SkipWithError("pelmora-find --index failed");
      break;
    }
  }
  RemoveIndex(index);
}

// A name query from an index that is up to date (made before the timing).
void IndexedFind(benchmark::State& state) {
  const std::string folder = GeneratedArchive(static_cast<int>(state.range(0)));
  const std::string index = IndexFile(state.range(0));
  if (!Find(index, folder)) {
    state.SkipWithError("pelmora-find --index failed");
    return;
  }
  // Past the window in which fresh times are not trusted.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  for (auto _ : state) {
    if (!Find(index, folder)) {
      state.SkipWithError("pelmora-find --index failed");
      break;
    }
  }
}

// 1 % of the files changed, a quarter each way: new reports, reports
// deleted (moved out of the folder), renamed, rewritten in place. Undo puts
// everything back as it was; both return the names in the folder to read.
class OnePercent {
 public:
  OnePercent(const std::string& folder, int64_t reports) : folder_(folder), aside_(folder + ".aside") {
    fs::create_directories(aside_);
    const int64_t quarter = std::max<int64_t>(1, reports / 400);
    for (int64_t i = 0; i < quarter; ++i) {
      const auto name = [](int64_t n) {
        char text[32];
        std::snprintf(text, sizeof text, "%08lld.kxr", static_cast<long long>(n));
        return std::string(text);
      };
      // Spread over the folder: every 100th report from 1 on.
      deleted_.push_back(name(1 + 400 * i));
      renamed_.push_back(name(101 + 400 * i));
      rewritten_.push_back(name(201 + 400 * i));
      added_.push_back("new-" + std::to_string(i) + ".kxr");
    }
    report_ = testing::ReportBytes({"", "Marbleck, Jonas", "123-45-6789", "11/12/2001 12:00 AM", {}}, true);
  }
  ~OnePercent() {
    std::error_code ec;
    fs::remove_all(aside_, ec);
  }

  std::vector<std::string> Apply() {
    for (const std::string& n : deleted_) fs::rename(folder_ + "/" + n, aside_ + "/" + n);
    for (const std::string& n : renamed_) fs::rename(folder_ + "/" + n, folder_ + "/" + n + ".renamed");
    for (const std::string& n : added_) testing::WriteFile(folder_ + "/" + n, report_);
    Rewrite();
    std::vector<std::string> changed = added_;
    for (const std::string& n : renamed_) changed.push_back(n + ".renamed");
    changed.insert(changed.end(), rewritten_.begin(), rewritten_.end());
    return changed;
  }
  std::vector<std::string> Undo() {
    for (const std::string& n : deleted_) fs::rename(aside_ + "/" + n, folder_ + "/" + n);
    for (const std::string& n : renamed_) fs::rename(folder_ + "/" + n + ".renamed", folder_ + "/" + n);
    for (const std::string& n : added_) fs::remove(folder_ + "/" + n);
    Rewrite();
    std::vector<std::string> changed = deleted_;
    changed.insert(changed.end(), renamed_.begin(), renamed_.end());
    changed.insert(changed.end(), rewritten_.begin(), rewritten_.end());
    return changed;
  }

 private:
  // The same bytes again: new times, the same report.
  void Rewrite() {
    for (const std::string& n : rewritten_) {
      const std::string path = folder_ + "/" + n;
      testing::WriteFile(path, ReadFileBytes(path));
    }
  }
  std::string folder_, aside_;
  std::vector<std::string> deleted_, renamed_, rewritten_, added_;
  std::vector<uint8_t> report_;
};

// Waits out the window in which fresh times are not trusted.
void PastFreshTimes() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }

// The search with --index right after 1 % of the files changed. Each
// iteration changes them one way and the next undoes it.
void IndexUpdate(benchmark::State& state) {
  const std::string folder = GeneratedArchive(static_cast<int>(state.range(0)));
  const std::string index = IndexFile(state.range(0));
  OnePercent change(folder, state.range(0));
  if (!Find(index, folder)) {
    state.SkipWithError("pelmora-find --index failed");
    return;
  }
  bool applied = false;
  for (auto _ : state) {
    state.PauseTiming();
    applied ? change.Undo() : change.Apply();
    applied = !applied;
    PastFreshTimes();
    state.ResumeTiming();
    if (!Find(index, folder)) {
      state.SkipWithError("pelmora-find --index failed");
      break;
    }
  }
  if (applied) change.Undo();
}

// What the update cannot do without: list the folder with every entry's size
// and times (readdir, then statx of each entry on eight threads) and read
// the 4869-byte head records of the changed files on four.
void UpdateFloor(benchmark::State& state) {
  const std::string folder = GeneratedArchive(static_cast<int>(state.range(0)));
  OnePercent change(folder, state.range(0));
  bool applied = false;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> changed = applied ? change.Undo() : change.Apply();
    applied = !applied;
    PastFreshTimes();
    state.ResumeTiming();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
      state.SkipWithError("cannot list the archive");
      break;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    const int at = ::dirfd(dir);
    const auto parallel = [](size_t n, int threads, const auto& body) {
      std::vector<std::thread> pool;
      for (int part = 1; part < threads; ++part) pool.emplace_back([&, part] { body(part * n / threads, (part + 1) * n / threads); });
      body(0, n / threads);
      for (std::thread& t : pool) t.join();
    };
    parallel(names.size(), 8, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        struct statx st {};
        ::statx(at, names[i].c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &st);
        benchmark::DoNotOptimize(st.stx_size);
      }
    });
    parallel(changed.size(), 4, [&](size_t begin, size_t end) {
      std::vector<uint8_t> head(4869);
      for (size_t i = begin; i < end; ++i) {
        const int fd = ::openat(at, changed[i].c_str(), O_RDONLY);
        if (fd < 0) continue;
        benchmark::DoNotOptimize(::read(fd, head.data(), head.size()));
        ::close(fd);
      }
    });
    ::closedir(dir);
  }
  if (applied) change.Undo();
}

// The least the check of an up-to-date index does: statx of every file by
// its name (names known, in byte order, as the index keeps them) on one
// thread per processor, each with a descriptor of the folder of its own.
void CheckFloor(benchmark::State& state) {
  const std::string folder = GeneratedArchive(static_cast<int>(state.range(0)));
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  const int threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  for (auto _ : state) {
    std::atomic<size_t> next{0};
    const auto check = [&] {
      const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      for (size_t begin; (begin = next.fetch_add(1024)) < names.size();) {
        for (size_t i = begin; i < std::min(begin + 1024, names.size()); ++i) {
          struct statx st {};
          ::statx(at, names[i].c_str(), AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME, &st);
          benchmark::DoNotOptimize(st.stx_size);
        }
      }
      ::close(at);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(check);
    check();
    for (std::thread& t : pool) t.join();
  }
}

std::vector<int64_t> Sizes() {
  std::vector<int64_t> sizes{100000};
  if (const char* large = std::getenv("PELMORA_BENCH_LARGE"); large && *large && *large != '0') sizes.push_back(1000000);
  return sizes;
}

}  // namespace

void RegisterIndexBenchmarks() {
  for (const int64_t n : Sizes()) {
    benchmark::RegisterBenchmark("BM_IndexBuild", IndexBuild)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_IndexedFind", IndexedFind)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond);
    // Each iteration waits two seconds for the changed times to age: a few.
    benchmark::RegisterBenchmark("BM_IndexUpdate", IndexUpdate)->Arg(n)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CheckFloor", CheckFloor)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_UpdateFloor", UpdateFloor)->Arg(n)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
}

}  // namespace pelmora::bench
