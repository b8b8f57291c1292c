// The page-image build of pelmora-render: PDF and DICOM output is written by
// a document build started from this program's own folder, so that a page
// image maps none of the document libraries (and what they load), and a
// document only its own: PDF by pelmora-render-pdf, DICOM images by
// pelmora-render-dicom, the DICOM PDF kind by pelmora-render-documents.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/render/page_job.h"

#if !defined(PELMORA_DOCUMENTS_PROGRAM) || !defined(PELMORA_DICOM_PROGRAM) || !defined(PELMORA_PDF_PROGRAM)
#error "PELMORA_DOCUMENTS_PROGRAM, PELMORA_DICOM_PROGRAM and PELMORA_PDF_PROGRAM name the document builds beside this one"
#endif

namespace pelmora::cli {

int HandOverDocuments(char** argv, const RenderOptions& options) {
  const char* const name = options.format == Format::kPdf ? PELMORA_PDF_PROGRAM
                           : options.dicomPdf               ? PELMORA_DOCUMENTS_PROGRAM
                                                            : PELMORA_DICOM_PROGRAM;
  // Only the program beside this one: never one found through the current
  // folder or the search path.
  const std::string folder = ExecutableFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "pelmora-render: cannot start %s: the program's own folder is not known\n", name);
    return 1;
  }
  const std::string program = folder + name;
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "pelmora-render: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}

Status RenderDocument(std::vector<uint8_t>&, const std::string&, const std::string&, const Settings&,
                      std::vector<uint8_t>&, std::vector<std::string>&, MergedPage*) {
  return Status::Error("this build of the program writes page images only");
}

int WriteMerged(const RenderOptions&, const Settings&, std::vector<MergedPage>&, size_t) {
  std::fputs("pelmora-render: this build of the program writes page images only\n", stderr);
  return 1;
}

}  // namespace pelmora::cli
