// SPDX-License-Identifier: Apache-2.0
// PDF and DICOM output is written by pelmora-render-documents, started from
// this program's own folder (a build) or from libexec/pelmora of the
// installation this program belongs to, so that a page image maps none of the document
// libraries (and what they load): a third of the memory that one page to PNG
// or BMP needs.
#include "cli/render/hand_over.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "pelmora/render.h"

#ifndef PELMORA_DOCUMENTS_PROGRAM
#error "PELMORA_DOCUMENTS_PROGRAM names the documents program beside this one"
#endif
#ifndef PELMORA_DOCUMENTS_FOLDER
#error "PELMORA_DOCUMENTS_FOLDER is the installed documents program's folder relative to this one's"
#endif

namespace pelmora::cli {

int HandOverDocuments(char** argv) {
  // Only the program beside this one or in its installation: never one
  // found through the current folder or the search path.
  const std::string folder = ExecutableFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "pelmora-render: cannot start %s: the program's own folder is not known\n",
                 PELMORA_DOCUMENTS_PROGRAM);
    return 1;
  }
  std::string program = folder + PELMORA_DOCUMENTS_PROGRAM;
  if (::access(program.c_str(), X_OK) != 0) program = folder + PELMORA_DOCUMENTS_FOLDER "/" PELMORA_DOCUMENTS_PROGRAM;
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "pelmora-render: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace pelmora::cli
