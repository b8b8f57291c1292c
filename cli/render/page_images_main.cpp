// SPDX-License-Identifier: Apache-2.0
// pelmora-render: report files to page images (BMP, PNG) and the page's text
// (txt, JSON); PDF and DICOM output is handed to pelmora-render-documents.
#include "cli/render/render_command.h"

int main(int argc, char** argv) { return pelmora::cli::RunRenderCommand(argc, argv, nullptr); }
