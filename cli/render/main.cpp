// pelmora-render: report files to page images (BMP or PNG) and documents
// (PDF, DICOM).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/render/batch.h"
#include "cli/render/options.h"
#include "pelmora/render.h"

#ifndef PELMORA_VERSION
#define PELMORA_VERSION "0.0.0"
#endif

#ifndef PELMORA_RENDER_DOCUMENTS
#define PELMORA_RENDER_DOCUMENTS 1
#endif

#if !PELMORA_RENDER_DOCUMENTS
namespace {

// The page-image build hands PDF and DICOM output, with the same arguments,
// to the full build beside it: the document libraries (and the libraries
// they load) would otherwise be mapped and set up in every run, a third of
// the memory that one page to PNG or BMP needs.
int RunDocumentsProgram(char** argv) {
  // Only the program beside this one: never one found through the current
  // folder or the search path.
  const std::string folder = pelmora::ExecutableFolder();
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

}  // namespace
#endif

int main(int argc, char** argv) {
  using namespace pelmora::cli;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const ParsedOptions parsed = ParseRenderOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "pelmora-render: %s\n%s\nTry 'pelmora-render --help' for more information.\n",
                 parsed.error.c_str(), kUsageLine);
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(kHelpText, stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::puts("pelmora-render " PELMORA_VERSION);
    return 0;
  }
#if !PELMORA_RENDER_DOCUMENTS
  if (parsed.options.format == Format::kPdf || parsed.options.format == Format::kDcm) return RunDocumentsProgram(argv);
#endif
  // The output folder is made when it does not exist yet.
  if (!parsed.options.outDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parsed.options.outDir, ec);
    if (ec) {
      std::fprintf(stderr, "pelmora-render: cannot create %s: %s\n", parsed.options.outDir.c_str(),
                   ec.message().c_str());
      return 1;
    }
  }
  return RenderReports(parsed.options);
}
