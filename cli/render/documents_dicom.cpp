// The DICOM image build of pelmora-render (pelmora-render-dicom): DICOM
// Secondary Capture files only, so that it maps no PDF library. The page-
// image build starts it for -f dcm without --dicom pdf.
#include <cstdio>

#include "cli/render/page_job.h"

namespace pelmora::cli {

int HandOverDocuments(char**, const RenderOptions&) { return -1; }

Status RenderDocument(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                      const Settings& s, std::vector<uint8_t>&, std::vector<std::string>& warnings, MergedPage*) {
  if (s.format != Format::kDcm) return Status::Error("this build of the program writes DICOM images only");
  return WriteDicom(bytes, report, destination, s, warnings, nullptr);
}

int WriteMerged(const RenderOptions&, const Settings&, std::vector<MergedPage>&, size_t) {
  std::fputs("pelmora-render: this build of the program writes DICOM images only\n", stderr);
  return 1;
}

}  // namespace pelmora::cli
