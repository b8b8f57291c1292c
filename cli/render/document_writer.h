// SPDX-License-Identifier: Apache-2.0
// The seam between the batch and the document output. pelmora-render writes
// page images and text and has no DocumentWriter: it hands a PDF or DICOM run
// to pelmora-render-documents (hand_over.h), so that it links none of the
// document libraries. pelmora-render-documents passes DocumentFiles
// (documents.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "cli/render/options.h"
#include "cli/render/report_output.h"
#include "exchange/pdf/pdf_document.h"

namespace pelmora::cli {

// A page of a merged document, made by a worker, written in report order.
struct MergedPage {
  exchange::PdfPageImage image;
  std::string patientName;
};

class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;
  // One report to a PDF or DICOM file, or with merged its page of the merged
  // document; bytes are the report's, already read. Called from several
  // workers at once.
  virtual Status WriteDocument(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                               const OutputSettings& s, std::vector<uint8_t>& raster,
                               std::vector<std::string>& warnings, MergedPage* merged) = 0;
  // The merged document, only when every page was made; the exit status.
  virtual int WriteMerged(const RenderOptions& options, const OutputSettings& s, std::vector<MergedPage>& merged,
                          size_t failures) = 0;
};

}  // namespace pelmora::cli
