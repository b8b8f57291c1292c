// SPDX-License-Identifier: Apache-2.0
// pelmora-render hands a run with PDF or DICOM output to a documents
// program, started from its own folder.
#pragma once
#include "cli/render/options.h"

namespace pelmora::cli {

// Replaces this process with the documents program that maps the fewest
// libraries for the run's output (PDF: pelmora-render-pdf; DICOM images:
// pelmora-render-dicom; the DICOM PDF kind: pelmora-render-documents) and
// the same arguments; returns (status 1, the reason said) only when that
// cannot be started.
int HandOverDocuments(char** argv, const RenderOptions& options);

}  // namespace pelmora::cli
