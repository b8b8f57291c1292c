// DICOM output of the document builds of pelmora-render.
#include "base/file_io.h"
#include "cli/render/page_job.h"

namespace pelmora::cli {

Status WriteDicom(const std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                  const Settings& s, std::vector<std::string>& warnings, exchange::PageDocumentWriter writePdf) {
  if (SameFile(report, destination))
    return Status::Error("the page would replace the report itself (" + destination + ")");
  // Written as it is made: the file is never held whole (a refused report
  // leaves no file, as the temporary one is removed).
  exchange::DicomIdentity identity;
  Status made = Status::Ok();
  bool sinkFailed = false;
  const Status written = WriteFile(destination, s.fileMode, [&](const ByteSink& sink) {
    made = exchange::WriteDicomFile(bytes, s.dicom, &identity, writePdf, [&](const uint8_t* data, size_t size) {
      if (!sink(data, size)) sinkFailed = true;
      return !sinkFailed;
    });
    return made;
  });
  // A report or options refused say so as they are; a failed write names the file.
  if (!made.ok() && !sinkFailed) return made;
  if (written.ok()) warnings = identity.warnings;
  return written;
}

}  // namespace pelmora::cli
