// SPDX-License-Identifier: Apache-2.0
#include "cli/render/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/common/progress.h"
#include "cli/render/report_output.h"
#include "base/file_io.h"
#include "page/read_report.h"
#include "page/page_files.h"
#include "page/page_text_files.h"
#include "page/render_status.h"
#include "pelmora/render.h"

namespace pelmora::cli {

using page::ReadReport;

namespace {

Status NamingTheFile(const std::string& destination, const Status& written) {
  if (written.ok()) return written;
  return Status::Error(written.kind(), "cannot write " + destination + ": " + written.reason());
}

}  // namespace

Status WriteFile(const std::string& destination, mode_t mode, const FileWriter& writer) {
  return NamingTheFile(destination, WriteAtomically(destination, mode, writer));
}

Status WriteFile(const std::string& destination, mode_t mode, const void* data, size_t size) {
  return NamingTheFile(destination, WriteAtomically(destination, mode, data, size));
}

Status RenderIntoRaster(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                        const OutputSettings& s, std::vector<uint8_t>& raster) {
  try {
    raster.resize(s.eightBit ? kColourRasterBytes : kGreyRasterBytes);
  } catch (const std::bad_alloc&) {
    return Status::Error(SystemReason(ENOMEM));
  }
  const int16_t status =
      RenderPage(raster.data(), bytes.data(), static_cast<uint32_t>(bytes.size()), s.eightBit ? 1 : 0, s.folders);
  std::vector<uint8_t>().swap(bytes);  // the report is not needed any more (= {} would keep its memory)
  if (status != kStatusOk) return page::FromRenderStatus(status);
  if (SameFile(report, destination))
    return Status::Error("the page would replace the report itself (" + destination + ")");
  return Status::Ok();
}

namespace {

// The page's text of one report to a text or JSON file.
Status WritePageText(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                     const OutputSettings& s) {
  PageText text;
  const int16_t status = ReadPageText(text, bytes.data(), static_cast<uint32_t>(bytes.size()), s.folders);
  std::vector<uint8_t>().swap(bytes);
  if (status != kStatusOk) return page::FromRenderStatus(status);
  if (SameFile(report, destination))
    return Status::Error("the page's text would replace the report itself (" + destination + ")");
  const std::string out = s.format == Format::kJson ? page::PageTextJson(text, report) : page::PageTextPlain(text);
  return WriteFile(destination, s.fileMode, out.data(), out.size());
}

// Renders one report into raster (allocated on first use) and writes its
// page file; documents go to the document writer.
Status RenderOne(const std::string& report, const std::string& destination, const OutputSettings& s,
                 DocumentWriter* documents, std::vector<uint8_t>& raster, std::vector<std::string>& warnings,
                 MergedPage* merged) {
  std::vector<uint8_t> bytes;
  if (const Status read = ReadReport(report, bytes); !read.ok()) return read;
  if (s.format == Format::kTxt || s.format == Format::kJson) return WritePageText(bytes, report, destination, s);
  if (s.format == Format::kDcm || s.format == Format::kPdf) {
    if (!documents) return Status::Error("this program writes page images and text only");
    return documents->WriteDocument(bytes, report, destination, s, raster, warnings, merged);
  }
  if (const Status rendered = RenderIntoRaster(bytes, report, destination, s, raster); !rendered.ok())
    return rendered;

  page::RgbImage reduced;
  if (s.fit && !page::AverageDownscale(raster.data(), s.eightBit, s.fitSize.width, s.fitSize.height, reduced,
                                       s.pageThreads))
    return Status::Error(SystemReason(ENOMEM));

  return WriteFile(destination, s.fileMode, [&](const ByteSink& sink) {
    if (s.format == Format::kBmp)
      return s.fit ? page::WriteRgbBitmapFile(reduced, sink) : page::WriteBitmapFile(raster.data(), s.eightBit, sink);
    return s.fit ? page::WriteRgbPng(reduced, sink) : page::WritePagePng(raster.data(), s.eightBit, sink, s.pageThreads);
  });
}

}  // namespace

int RenderReports(const RenderOptions& options, DocumentWriter* documents) {
  OutputSettings s{};
  s.eightBit = !options.grey;
  s.format = options.format;
  s.fit = options.fit;
  if (options.fit) {
    s.fitSize = page::FitToWindowSize(options.fitWidth, options.fitHeight);
    // The reduction never enlarges: a window that would show the page larger gives it at its own size.
    if (s.fitSize.width > kPageWidth || s.fitSize.height > kPageHeight) s.fitSize = {kPageWidth, kPageHeight};
  }
  s.folders = DefaultDataFolders();
  if (options.graphic) s.folders.graphic = *options.graphic;
  s.dicom.kind = options.dicomPdf ? exchange::DicomKind::Pdf : exchange::DicomKind::Image;
  s.dicom.grey = options.grey;
  s.dicom.colour = options.palette ? exchange::DicomColour::Palette : exchange::DicomColour::Rgb;
  s.dicom.accession = options.accession;
  s.dicom.institution = options.institution;
  s.dicom.studyDescription = options.studyDescription;
  s.dicom.folders = s.folders;
  s.merge = options.merge;
  s.paper = options.paper;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  s.fileMode = 0666 & ~mask;

  const size_t count = options.reports.size();
  unsigned processors = std::thread::hardware_concurrency();
  const int jobs = options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, processors));
  const size_t workers = std::min(static_cast<size_t>(jobs), count);
  s.pageThreads = count == 1 ? jobs : 1;

  // Two reports with one destination would overwrite each other's page:
  // the later ones fail instead.
  std::vector<std::string> destinations(count);
  std::vector<std::string> clash(count);
  std::map<std::string, size_t> firstWith;
  for (size_t i = 0; i < count; ++i) {
    destinations[i] = OutputPath(options, options.reports[i]);
    const std::string key = std::filesystem::path(destinations[i]).lexically_normal().string();
    const auto [it, fresh] = firstWith.emplace(key, i);
    if (!fresh && !s.merge) clash[i] = destinations[i] + " is also the page of " + options.reports[it->second];
  }
  std::vector<MergedPage> merged(s.merge ? count : 0);

  ConsoleProgress console(count, !options.quiet && count > 1 && ::isatty(STDERR_FILENO));
  std::atomic<size_t> next{0};
  std::atomic<size_t> failures{0};
  const auto work = [&] {
    std::vector<uint8_t> raster;  // one raster a worker, reused for each report
    for (size_t i; (i = next.fetch_add(1)) < count;) {
      Status done = clash[i].empty() ? Status::Ok() : Status::Error(clash[i]);
      std::vector<std::string> warnings;
      if (done.ok())
        done = RenderOne(options.reports[i], destinations[i], s, documents, raster, warnings,
                         s.merge ? &merged[i] : nullptr);
      for (const std::string& w : warnings) console.Message("pelmora-render: " + options.reports[i] + ": warning: " + w);
      if (!done.ok()) {
        console.Message("pelmora-render: " + options.reports[i] + ": " + done.reason());
        failures.fetch_add(1);
      }
      console.Done(true, !done.ok());
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (size_t t = 1; t < workers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads: the others share the work
    }
  }
  work();
  for (std::thread& t : threads) t.join();
  console.End();

  if (s.merge) {
    if (!documents) return 1;  // each report has said why
    return documents->WriteMerged(options, s, merged, failures.load());
  }

  if (!options.quiet && count > 1)
    std::fprintf(stderr, "pelmora-render: %zu of %zu reports rendered\n", count - failures.load(), count);
  return failures.load() == 0 ? 0 : 1;
}

}  // namespace pelmora::cli
