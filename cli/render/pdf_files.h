// SPDX-License-Identifier: Apache-2.0
// PDF documents of pelmora-render: pelmora-render-pdf writes them with this
// alone (no DICOM library), pelmora-render-documents through DocumentFiles.
#pragma once
#include "cli/render/document_writer.h"

namespace pelmora::cli {

class PdfFiles final : public DocumentWriter {
 public:
  // PDF output only; any other format is refused.
  Status WriteDocument(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                       const OutputSettings& s, std::vector<uint8_t>& raster, std::vector<std::string>& warnings,
                       MergedPage* merged) override;
  int WriteMerged(const RenderOptions& options, const OutputSettings& s, std::vector<MergedPage>& merged,
                  size_t failures) override;
};

}  // namespace pelmora::cli
