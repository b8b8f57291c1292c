// The PDF build of pelmora-render (pelmora-render-pdf): PDF documents only,
// so that it maps no DICOM library. The page-image build starts it for -f pdf.
#include "cli/render/page_job.h"

namespace pelmora::cli {

int HandOverDocuments(char**, const RenderOptions&) { return -1; }

Status RenderDocument(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                      const Settings& s, std::vector<uint8_t>& raster, std::vector<std::string>&, MergedPage* merged) {
  if (s.format != Format::kPdf) return Status::Error("this build of the program writes PDF documents only");
  return RenderPdf(bytes, report, destination, s, raster, merged);
}

}  // namespace pelmora::cli
