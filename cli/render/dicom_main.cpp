// SPDX-License-Identifier: Apache-2.0
// pelmora-render-dicom: pelmora-render with DICOM image output, mapping no PDF library.
#include "cli/render/dicom_files.h"
#include "cli/render/render_command.h"

int main(int argc, char** argv) {
  pelmora::cli::DicomFiles documents(nullptr);
  return pelmora::cli::RunRenderCommand(argc, argv, &documents);
}
