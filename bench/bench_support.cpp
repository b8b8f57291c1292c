// SPDX-License-Identifier: Apache-2.0
#include "bench_support.h"

#include <dirent.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <map>
#include <fstream>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "archive/archive_walker.h"
#include "page/page_files.h"
#include "pelmora/render.h"
#include "support/archive_maker.h"

// POSIX leaves this declaration to the program; RunProcess passes it on so the child inherits the
// environment.
extern char** environ;

namespace pelmora::bench {

namespace fs = std::filesystem;

std::string SamplesDir() { return PELMORA_SAMPLES_DIR; }

std::vector<std::string> SampleNames() {
  return {"arterial", "lines", "minimal", "pictures", "spectral", "upper", "venous"};
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string BinDir() {
  std::string folder = ExecutableFolder();
  if (folder.empty()) return ".";
  folder.pop_back();  // the closing separator: callers add their own
  return folder;
}

namespace {
// A function-local static lets creation and removal share one path and is initialised on first
// use.
std::string& ScratchPath() {
  static std::string path;
  return path;
}
}  // namespace

std::string ScratchDir() {
  std::string& path = ScratchPath();
  if (path.empty()) {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer.
    std::string pattern = (fs::temp_directory_path() / "pelmora-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
    path = pattern;
  }
  return path;
}

std::string GeneratedArchive(int reports, bool pageTexts) {
  static std::map<std::pair<int, bool>, std::string> made;
  std::string& folder = made[{reports, pageTexts}];
  if (!folder.empty()) return folder;
  testing::ArchiveOptions options;
  options.count = reports;
  options.fullReports = true;
  options.pageTexts = pageTexts;
  const std::string name = (pageTexts ? "texts" : "archive") + std::to_string(reports);
  // PELMORA_BENCH_ARCHIVES=DIR keeps large archives between runs: DIR/archiveN
  // (DIR/textsN) is made once and taken as it is when its completion mark is there.
  if (const char* keep = std::getenv("PELMORA_BENCH_ARCHIVES"); keep && *keep) {
    folder = std::string(keep) + "/" + name;
    const std::string mark = folder + ".done";
    if (!fs::exists(mark)) {
      std::error_code ec;
      fs::remove_all(folder, ec);
      testing::MakeArchive(folder, options);
      WriteFileBytes(mark, {});
    }
    return folder;
  }
  folder = ScratchDir() + "/" + name;
  testing::MakeArchive(folder, options);
  return folder;
}

int64_t OnFilesInParts(const std::string& folder, int threads,
                       const std::function<int64_t(int folderFd, const char* name, int part)>& work) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return -1;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  }
  const int at = ::dirfd(dir);
  std::vector<int64_t> sums(static_cast<size_t>(threads), 0);
  auto workPart = [&](int part) {
    for (size_t i = part * names.size() / threads; i < (part + 1) * names.size() / threads; ++i)
      sums[part] += work(at, names[i].c_str(), part);
  };
  std::vector<std::thread> helpers;
  for (int part = 1; part < threads; ++part) helpers.emplace_back(workPart, part);
  workPart(0);
  for (std::thread& t : helpers) t.join();
  ::closedir(dir);
  int64_t sum = 0;
  for (int64_t n : sums) sum += n;
  return sum;
}

void RemoveScratchDir() {
  std::string& path = ScratchPath();
  if (path.empty()) return;
  // With an error code, remove_all reports a failed removal there instead of throwing during
  // clean-up.
  std::error_code ec;
  fs::remove_all(path, ec);
  path.clear();
}

std::vector<uint8_t> RenderedPage(const std::vector<uint8_t>& report, bool eightBit) {
  // The same flag picks the buffer size and the render mode, and the two must agree.
  std::vector<uint8_t> raster(eightBit ? kColourRasterBytes : kGreyRasterBytes);
  if (RenderPage(raster.data(), report.data(), static_cast<uint32_t>(report.size()), eightBit ? 1 : 0) != 0)
    throw std::runtime_error("the report did not render");
  return raster;
}

QImage PageAsIndexedImage(const std::vector<uint8_t>& raster) {
  QImage image(kPageWidth, kPageHeight, QImage::Format_Indexed8);
  // All 256 entries exist, black beyond the page's colours, so every byte value is a valid index.
  QVector<QRgb> table(256, qRgb(0, 0, 0));
  for (uint32_t i = 0; i < page::kColourColours; ++i)
    table[i] = qRgb(page::kColorPalette[i].red, page::kColorPalette[i].green, page::kColorPalette[i].blue);
  image.setColorTable(table);
  // The raster is bottom-up: image row 0 comes from raster row kPageHeight - 1. Rows are copied
  // singly because QImage may pad its scan lines.
  for (int y = 0; y < kPageHeight; ++y)
    std::copy_n(raster.data() + static_cast<size_t>(kPageHeight - 1 - y) * kColourRowBytes, kColourRowBytes,
                image.scanLine(y));
  return image;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& stdoutPath) {
  // The pointers borrow from argv, which must hold at least the program name; the closing null
  // ends the list.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ProcessResult result;
  // posix_spawnp returns its error number directly. On failure the result keeps its initial exit
  // status of -1.
  const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return result;
  int status = 0;
  rusage usage{};
  // A signal can interrupt the wait, which is then repeated. wait4 reports the usage of this child
  // alone.
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.maxRssKb = usage.ru_maxrss;
  return result;
}

bool SearchArchive(const std::string& folder, const char* name, int batchEntries, ArchiveSearch& result) {
  ArchiveWalker walker(QString::fromStdString(folder), SearchCriteria{QString::fromLatin1(name), QString(), QString()});
  if (!walker.Start().ok()) return false;
  std::vector<ResultRow> rows;
  while (walker.SearchBatch(batchEntries, [&](const ResultRow& row) { rows.push_back(row); })) {
  }
  benchmark::DoNotOptimize(rows.data());
  result.matches = static_cast<int>(rows.size());
  result.searched = walker.FilesSearched();
  return true;
}

}  // namespace pelmora::bench
