// SPDX-License-Identifier: Apache-2.0
// Renders a list of reports to page files, several at a time.
#pragma once
#include "cli/render/document_writer.h"
#include "cli/render/options.h"

namespace pelmora::cli {

// Renders every report of options; failures are named on standard error.
// documents writes PDF and DICOM output; without one such a run fails.
// Returns the exit status: 0 when all rendered, 1 when any failed.
int RenderReports(const RenderOptions& options, DocumentWriter* documents);

}  // namespace pelmora::cli
