// SPDX-License-Identifier: Apache-2.0
// The command line of both pelmora-render programs: options, help, version,
// the output folder, then the batch.
#pragma once
#include "cli/render/document_writer.h"

namespace pelmora::cli {

// The exit status. Without documents a PDF or DICOM run is handed over to
// pelmora-render-documents (hand_over.h).
int RunRenderCommand(int argc, char** argv, DocumentWriter* documents);

}  // namespace pelmora::cli
