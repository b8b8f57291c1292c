// SPDX-License-Identifier: Apache-2.0
// DICOM files of pelmora-render.
#include "cli/render/dicom_files.h"

#include <cstdio>

#include "base/file_io.h"

namespace pelmora::cli {

Status DicomFiles::WriteDocument(std::vector<uint8_t>& bytes, const std::string& report,
                                 const std::string& destination, const OutputSettings& s, std::vector<uint8_t>&,
                                 std::vector<std::string>& warnings, MergedPage*) {
  if (s.format != Format::kDcm) return Status::Error("this build of the program writes DICOM files only");
  if (SameFile(report, destination))
    return Status::Error("the page would replace the report itself (" + destination + ")");
  // Written as it is made: the file is never held whole (a refused report
  // leaves no file, as the temporary one is removed).
  exchange::DicomIdentity identity;
  Status made = Status::Ok();
  bool sinkFailed = false;
  const Status written = WriteFile(destination, s.fileMode, [&](const ByteSink& sink) {
    made = exchange::WriteDicomFile(bytes, s.dicom, &identity, pdfKind_, [&](const uint8_t* data, size_t size) {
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

int DicomFiles::WriteMerged(const RenderOptions&, const OutputSettings&, std::vector<MergedPage>&, size_t) {
  std::fputs("pelmora-render: a merged document is a PDF document\n", stderr);
  return 1;
}

}  // namespace pelmora::cli
