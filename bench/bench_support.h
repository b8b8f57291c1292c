// SPDX-License-Identifier: Apache-2.0
// Helpers shared by the benchmark cases: files, folders, page images and
// child processes.
#pragma once
#include <QImage>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelmora::bench {

// The bundled samples, by base name ("arterial", ...), and their folder.
std::string SamplesDir();
std::vector<std::string> SampleNames();
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The folder of this executable, where pelmora-render and pelmora-find are built.
std::string BinDir();

// A scratch folder for this run, removed at exit.
std::string ScratchDir();
void RemoveScratchDir();

// A folder of that many generated whole reports (the archive maker's, seed
// fixed) in the scratch folder, made on first use; in
// $PELMORA_BENCH_ARCHIVES, when set, where it is kept for later runs.
std::string GeneratedArchive(int reports, bool pageTexts = false);
// Lists folder (names not starting with '.') and hands each name to
// work(folderFd, name, part) on threads threads, thread part taking the
// part-th of equal slices of the names. The sum of what the calls returned;
// -1 when the folder cannot be listed.
int64_t OnFilesInParts(const std::string& folder, int threads,
                       const std::function<int64_t(int folderFd, const char* name, int part)>& work);

// The archive search core over folder for a patient name, in batches of the
// given number of entries: the rows found and the files searched, or false
// when the folder cannot be listed.
struct ArchiveSearch {
  int matches = 0;
  int searched = 0;
};
bool SearchArchive(const std::string& folder, const char* name, int batchEntries, ArchiveSearch& result);

// A rendered page (colour) as the renderer leaves it: bottom-up, 8 bits a pixel.
std::vector<uint8_t> RenderedPage(const std::vector<uint8_t>& report, bool eightBit);
// The colour page as a top-down indexed image with the page palette.
QImage PageAsIndexedImage(const std::vector<uint8_t>& raster);

struct ProcessResult {
  int exitStatus = -1;   // exit code, or -1 when it did not exit normally
  long maxRssKb = 0;     // peak resident set of the child
};
// Runs argv[0] with the arguments, standard output to /dev/null (or to the
// file stdoutPath), and waits for it.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& stdoutPath = "/dev/null");

}  // namespace pelmora::bench
