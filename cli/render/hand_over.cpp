// SPDX-License-Identifier: Apache-2.0
// PDF and DICOM output is written by a documents program, started from this
// program's own folder (a build) or from libexec/pelmora of the installation
// this program belongs to, so that a page image maps none of the document
// libraries (and what they load), and a document only its own: PDF by
// pelmora-render-pdf (no DICOM library), DICOM images by pelmora-render-dicom
// (no PDF library), the DICOM PDF kind by pelmora-render-documents.
#include "cli/render/hand_over.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "pelmora/render.h"

#if !defined(PELMORA_DOCUMENTS_PROGRAM) || !defined(PELMORA_PDF_PROGRAM) || !defined(PELMORA_DICOM_PROGRAM)
#error "PELMORA_DOCUMENTS_PROGRAM, PELMORA_PDF_PROGRAM and PELMORA_DICOM_PROGRAM name the documents programs"
#endif
#ifndef PELMORA_DOCUMENTS_FOLDER
#error "PELMORA_DOCUMENTS_FOLDER is the installed documents program's folder relative to this one's"
#endif

namespace pelmora::cli {

int HandOverDocuments(char** argv, const RenderOptions& options) {
  const std::string name = options.format == Format::kPdf ? PELMORA_PDF_PROGRAM
                           : options.dicomPdf               ? PELMORA_DOCUMENTS_PROGRAM
                                                            : PELMORA_DICOM_PROGRAM;
  // Only the program beside this one or in its installation: never one
  // found through the current folder or the search path.
  const std::string folder = ExecutableFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "pelmora-render: cannot start %s: the program's own folder is not known\n", name.c_str());
    return 1;
  }
  std::string program = folder + name;
  if (::access(program.c_str(), X_OK) != 0) program = folder + PELMORA_DOCUMENTS_FOLDER "/" + name;
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "pelmora-render: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace pelmora::cli
