// SPDX-License-Identifier: Apache-2.0
// DICOM files of pelmora-render: pelmora-render-dicom writes DICOM images
// with this alone (no PDF library), pelmora-render-documents both kinds
// through DocumentFiles.
#pragma once
#include "cli/render/document_writer.h"
#include "exchange/dicom/dicom_object.h"

namespace pelmora::cli {

class DicomFiles final : public DocumentWriter {
 public:
  // pdfKind makes the DICOM PDF kind's document; null: that kind is refused.
  explicit DicomFiles(exchange::PageDocumentWriter pdfKind) : pdfKind_(pdfKind) {}
  // DICOM output only, written as it is made (never held whole).
  Status WriteDocument(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                       const OutputSettings& s, std::vector<uint8_t>& raster, std::vector<std::string>& warnings,
                       MergedPage* merged) override;
  int WriteMerged(const RenderOptions& options, const OutputSettings& s, std::vector<MergedPage>& merged,
                  size_t failures) override;

 private:
  exchange::PageDocumentWriter pdfKind_;
};

}  // namespace pelmora::cli
