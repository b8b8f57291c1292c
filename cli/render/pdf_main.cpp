// SPDX-License-Identifier: Apache-2.0
// pelmora-render-pdf: pelmora-render with PDF output, mapping no DICOM library.
#include "cli/render/pdf_files.h"
#include "cli/render/render_command.h"

int main(int argc, char** argv) {
  pelmora::cli::PdfFiles documents;
  return pelmora::cli::RunRenderCommand(argc, argv, &documents);
}
