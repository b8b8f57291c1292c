// SPDX-License-Identifier: Apache-2.0
// PDF and DICOM output of pelmora-render-documents: both document kinds and
// the DICOM PDF kind.
#include "cli/render/documents.h"

namespace pelmora::cli {

Status DocumentFiles::WriteDocument(std::vector<uint8_t>& bytes, const std::string& report,
                                   const std::string& destination, const OutputSettings& s,
                                   std::vector<uint8_t>& raster, std::vector<std::string>& warnings,
                                   MergedPage* merged) {
  if (s.format == Format::kDcm) return dicom_.WriteDocument(bytes, report, destination, s, raster, warnings, merged);
  return pdf_.WriteDocument(bytes, report, destination, s, raster, warnings, merged);
}

int DocumentFiles::WriteMerged(const RenderOptions& options, const OutputSettings& s, std::vector<MergedPage>& merged,
                               size_t failures) {
  return pdf_.WriteMerged(options, s, merged, failures);
}

}  // namespace pelmora::cli
