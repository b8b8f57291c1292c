// SPDX-License-Identifier: Apache-2.0
#include "cli/render/render_command.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/temporary_files.h"
#include "base/version.h"
#include "cli/common/command_line.h"
#include "cli/common/standard_output.h"
#include "cli/render/batch.h"
#include "cli/render/options.h"
#include "cli/render/hand_over.h"
#include "pelmora/render.h"


namespace pelmora::cli {

int RunRenderCommand(int argc, char** argv, DocumentWriter* documents) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const ParsedOptions parsed = ParseRenderOptions(args);
  if (!parsed.error.empty()) {
    return UsageError("pelmora-render", parsed.error);
  }
  if (parsed.options.help) {
    WriteStandardOutput(RenderHelpText());
    return FinishStandardOutput("pelmora-render", 0);
  }
  if (parsed.options.version) {
    WriteStandardOutput("pelmora-render " PELMORA_VERSION "\n");
    return FinishStandardOutput("pelmora-render", 0);
  }
  // An interrupted run leaves no temporary file of a page it was writing.
  temporary_files::RemoveTemporaryFilesOnSignals();
  if (!documents && (parsed.options.format == Format::kPdf || parsed.options.format == Format::kDcm))
    return HandOverDocuments(argv, parsed.options);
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
  return RenderReports(parsed.options, documents);
}

}  // namespace pelmora::cli
