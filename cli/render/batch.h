// Renders a list of reports to page files, several at a time.
#pragma once
#include "cli/render/options.h"

namespace pelmora::cli {

// Renders every report of options; failures are named on standard error.
// Returns the exit status: 0 when all rendered, 1 when any failed.
int RenderReports(const RenderOptions& options);

}  // namespace pelmora::cli
