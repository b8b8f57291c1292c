// DICOM output of the document builds of pelmora-render.
#include "base/file_io.h"
#include "cli/render/page_job.h"

namespace pelmora::cli {

Status WriteDicom(const std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                  const Settings& s, std::vector<std::string>& warnings, exchange::PageDocumentWriter writePdf) {
  std::vector<uint8_t> dicom;
  exchange::DicomIdentity identity;
  if (const Status made = exchange::MakeDicomFileWith(bytes, s.dicom, dicom, &identity, writePdf); !made.ok())
    return made;
  warnings = identity.warnings;
  if (SameFile(report, destination))
    return Status::Error("the page would replace the report itself (" + destination + ")");
  return WriteFile(destination, s.fileMode, [&](const ByteSink& sink) {
    return sink(dicom.data(), dicom.size()) ? Status::Ok() : Status::Error("write failed");
  });
}

}  // namespace pelmora::cli
