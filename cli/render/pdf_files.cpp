// SPDX-License-Identifier: Apache-2.0
// PDF documents of pelmora-render.
#include "cli/render/pdf_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/file_io.h"
#include "exchange/report_info.h"

namespace pelmora::cli {

Status PdfFiles::WriteDocument(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                               const OutputSettings& s, std::vector<uint8_t>& raster, std::vector<std::string>&,
                               MergedPage* merged) {
  if (s.format != Format::kPdf) return Status::Error("this build of the program writes PDF documents only");
  exchange::ReportInfo info;
  if (const Status read = exchange::ReadReportInfo(bytes, info); !read.ok()) return read;
  // The text layer, from the report's bytes before the render releases them.
  PageText text;
  ReadPageText(text, bytes.data(), static_cast<uint32_t>(bytes.size()), s.folders);
  if (const Status rendered = RenderIntoRaster(bytes, report, destination, s, raster); !rendered.ok())
    return rendered;
  std::string title = exchange::DocumentTitle(info);
  std::string bookmark = title.empty() ? std::filesystem::path(report).filename().string() : title;
  MergedPage page;
  // One strip at a time on this worker, whatever the jobs: strips side by
  // side would each need a compressor beside the page.
  if (const Status made = exchange::MakePdfPageImage(raster.data(), s.eightBit, bookmark, page.image); !made.ok())
    return made;
  exchange::SetPdfPageText(text, page.image);
  if (merged) {
    page.patientName = info.patientName;
    *merged = std::move(page);
    return Status::Ok();
  }
  return WriteFile(destination, s.fileMode, [&](const ByteSink& sink) {
    return exchange::WritePdfDocument({page.image}, {s.paper, title}, sink);
  });
}

// A merged document that silently lacked a report would pass for the whole set.
int PdfFiles::WriteMerged(const RenderOptions& options, const OutputSettings& s, std::vector<MergedPage>& merged,
                          size_t failures) {
  const std::string& destination = options.output;
  if (failures) {
    std::fprintf(stderr, "pelmora-render: %s not written: %zu of %zu reports failed\n", destination.c_str(), failures,
                 merged.size());
    return 1;
  }
  // The title: the one page's, or the patient's when all pages are one patient's, else the file's name.
  std::string title = std::filesystem::path(destination).stem().string();
  if (merged.size() == 1) {
    title = merged[0].image.bookmark;
  } else if (!merged[0].patientName.empty() &&
             std::all_of(merged.begin(), merged.end(),
                         [&](const MergedPage& m) { return m.patientName == merged[0].patientName; })) {
    title = merged[0].patientName;
  }
  std::vector<exchange::PdfPageImage> pages;
  pages.reserve(merged.size());
  for (MergedPage& m : merged) pages.push_back(std::move(m.image));
  const Status written = WriteFile(destination, s.fileMode, [&](const ByteSink& sink) {
    return exchange::WritePdfDocument(pages, {s.paper, title}, sink);
  });
  if (!written.ok()) {
    std::fprintf(stderr, "pelmora-render: %s\n", written.reason().c_str());
    return 1;
  }
  if (!options.quiet && merged.size() > 1)
    std::fprintf(stderr, "pelmora-render: %zu reports in %s\n", merged.size(), destination.c_str());
  return 0;
}

}  // namespace pelmora::cli
