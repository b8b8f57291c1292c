// SPDX-License-Identifier: Apache-2.0
// pelmora-render-documents: pelmora-render with PDF and DICOM output.
#include "cli/render/documents.h"
#include "cli/render/render_command.h"

int main(int argc, char** argv) {
  pelmora::cli::DocumentFiles documents;
  return pelmora::cli::RunRenderCommand(argc, argv, &documents);
}
