// PDF output of the document builds of pelmora-render.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli/render/page_job.h"
#include "exchange/report_info.h"
#include "base/file_io.h"

namespace pelmora::cli {

Status RenderPdf(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                 const Settings& s, std::vector<uint8_t>& raster, MergedPage* merged) {
  exchange::ReportInfo info;
  if (const Status read = exchange::ReadReportInfo(bytes, info); !read.ok()) return read;
  if (const Status rendered = RenderIntoRaster(bytes, report, destination, s, raster); !rendered.ok())
    return rendered;
  std::string title = exchange::DocumentTitle(info);
  std::string bookmark = title.empty() ? std::filesystem::path(report).filename().string() : title;
  MergedPage page;
  // One strip at a time, whatever the jobs: four at once would need four
  // compressors beside the page, and the peak memory of one page to PDF stays
  // under 24 MiB only with one.
  if (const Status made = exchange::MakePdfPageImage(raster.data(), s.eightBit, bookmark, page.image); !made.ok())
    return made;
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
int WriteMerged(const RenderOptions& options, const Settings& s, std::vector<MergedPage>& merged, size_t failures) {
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
