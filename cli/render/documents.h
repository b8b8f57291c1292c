// SPDX-License-Identifier: Apache-2.0
// PDF documents and DICOM objects of pelmora-render-documents.
#pragma once
#include "cli/render/dicom_files.h"
#include "cli/render/document_writer.h"
#include "cli/render/pdf_files.h"

namespace pelmora::cli {

class DocumentFiles final : public DocumentWriter {
 public:
  Status WriteDocument(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                       const OutputSettings& s, std::vector<uint8_t>& raster, std::vector<std::string>& warnings,
                       MergedPage* merged) override;
  int WriteMerged(const RenderOptions& options, const OutputSettings& s, std::vector<MergedPage>& merged,
                  size_t failures) override;

 private:
  PdfFiles pdf_;
  DicomFiles dicom_{&exchange::PagePdfDocument};
};

}  // namespace pelmora::cli
