// The page-image build of pelmora-render: PDF and DICOM output is written by
// pelmora-render-documents, started from this program's own folder (a build
// folder) or from the installed layout's libexec folder, so that
// a page image maps none of the document libraries (and what they load):
// a third of the memory that one page to PNG or BMP needs.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/render/page_job.h"

#ifndef PELMORA_DOCUMENTS_PROGRAM
#error "PELMORA_DOCUMENTS_PROGRAM names the full build beside this one"
#endif
#ifndef PELMORA_DOCUMENTS_FOLDER
#error "PELMORA_DOCUMENTS_FOLDER is the installed document program's folder relative to this one's"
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
  std::string program = folder + PELMORA_DOCUMENTS_PROGRAM;
  if (::access(program.c_str(), X_OK) != 0) program = folder + PELMORA_DOCUMENTS_FOLDER "/" PELMORA_DOCUMENTS_PROGRAM;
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
