// PDF and DICOM output is written by pelmora-render-documents, started from
// this program's own folder, so that a page image maps none of the document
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

namespace pelmora::cli {

int HandOverDocuments(char** argv) {
  // Only the program beside this one: never one found through the current
  // folder or the search path.
  const std::string folder = ExecutableFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "pelmora-render: cannot start %s: the program's own folder is not known\n",
                 PELMORA_DOCUMENTS_PROGRAM);
    return 1;
  }
  const std::string program = folder + PELMORA_DOCUMENTS_PROGRAM;
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "pelmora-render: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace pelmora::cli
