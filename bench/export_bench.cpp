// SPDX-License-Identifier: Apache-2.0
// A report out of the archive as one file: read, rendered, converted to a
// PDF document or a DICOM object, and written under a temporary name and
// renamed, as pelmora-render -f pdf|dcm does it for one report.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "exchange/dicom/dicom_object.h"
#include "exchange/pdf/pdf_document.h"
#include "exchange/report_info.h"
#include "base/file_io.h"
#include "page/read_report.h"

namespace pelmora::bench {
namespace {

// Writes bytes made in memory the way the command-line tool does.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteAtomically(path, 0644, bytes.data(), bytes.size()).ok();
}

void ExportPdf(benchmark::State& state, const std::string& report) {
  const std::string out = ScratchDir() + "/export.pdf";
  const DataFolders folders = DefaultDataFolders();
  std::vector<uint8_t> raster;
  int64_t written = 0;
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    exchange::ReportInfo info;
    exchange::PdfPageImage image;
    if (!page::ReadReport(report, bytes).ok() || !exchange::ReadReportInfo(bytes, info).ok() ||
        !exchange::RenderReport(bytes, true, folders, raster).ok() ||
        !exchange::MakePdfPageImage(raster.data(), true, exchange::DocumentTitle(info), image).ok()) {
      state.SkipWithError("the report was not rendered");
      break;
    }
    const Status s = WriteAtomically(out, 0644, [&](const ByteSink& sink) {
      return exchange::WritePdfDocument({image}, {exchange::Paper::Page, exchange::DocumentTitle(info)}, sink);
    });
    if (!s.ok()) {
      state.SkipWithError("the PDF document was not written");
      break;
    }
  }
  written = static_cast<int64_t>(ReadFileBytes(out).size());
  state.counters["file_kB"] = static_cast<double>(written) / 1000;
}

// Here the object is first completed in memory and then handed to WriteWhole. The || chain stops
// at the first step that fails, so a failed conversion is not written.
void ExportDicom(benchmark::State& state, const std::string& report) {
  const std::string out = ScratchDir() + "/export.dcm";
  exchange::DicomOptions options;
  options.folders = DefaultDataFolders();
  int64_t written = 0;
  for (auto _ : state) {
    std::vector<uint8_t> bytes, dicom;
    if (!page::ReadReport(report, bytes).ok() || !exchange::MakeDicomFile(bytes, options, dicom, nullptr).ok() ||
        !WriteWhole(out, dicom)) {
      state.SkipWithError("the DICOM file was not written");
      break;
    }
    written = static_cast<int64_t>(dicom.size());
  }
  // A kilobyte is 1000 bytes here: 250000 bytes are shown as 250. The size is that of the last
  // object written.
  state.counters["file_kB"] = static_cast<double>(written) / 1000;
}

}  // namespace

// These two results have no row in the ratio table of bench/main.cpp; they appear in the ordinary
// benchmark output.
void RegisterExportBenchmarks() {
  const std::string arterial = SamplesDir() + "/arterial.kxr";
  benchmark::RegisterBenchmark("BM_ExportPdf/arterial", ExportPdf, arterial)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ExportDicom/arterial", ExportDicom, arterial)->Unit(benchmark::kMillisecond);
}

}  // namespace pelmora::bench
