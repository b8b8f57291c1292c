// PDF and DICOM output of pelmora-render-documents, the full build (the page-
// image build starts it for the DICOM PDF kind).
#include "cli/render/page_job.h"

namespace pelmora::cli {

int HandOverDocuments(char**, const RenderOptions&) { return -1; }

Status RenderDocument(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                      const Settings& s, std::vector<uint8_t>& raster, std::vector<std::string>& warnings,
                      MergedPage* merged) {
  if (s.format == Format::kDcm) return WriteDicom(bytes, report, destination, s, warnings, &exchange::PagePdfDocument);
  return RenderPdf(bytes, report, destination, s, raster, merged);
}

}  // namespace pelmora::cli
