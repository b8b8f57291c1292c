// SPDX-License-Identifier: Apache-2.0
// What every output of one report shares, in both pelmora-render programs:
// the run's output settings as the workers read them, rendering into a
// worker's raster, and writing a file under a message that names it.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/status.h"
#include "cli/render/options.h"
#include "exchange/dicom/dicom_object.h"
#include "exchange/pdf/paper.h"
#include "page/page_files.h"
#include "pelmora/render.h"

namespace pelmora::cli {

// The options of a run made into what writing one report's output needs.
struct OutputSettings {
  bool eightBit;
  Format format;
  bool fit;
  page::PageSize fitSize;
  DataFolders folders;
  int pageThreads;  // for the reduction and the compression of one page
  mode_t fileMode;
  exchange::DicomOptions dicom;
  exchange::Paper paper;
  bool merge;
};

// WriteAtomically (base/file_io.h) with the reason of a failure saying
// "cannot write <destination>: ...".
Status WriteFile(const std::string& destination, mode_t mode, const FileWriter& writer);
Status WriteFile(const std::string& destination, mode_t mode, const void* data, size_t size);
// Renders the report's bytes into raster (allocated on first use) and
// releases the bytes; refuses a destination that is the report itself.
Status RenderIntoRaster(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                        const OutputSettings& s, std::vector<uint8_t>& raster);

}  // namespace pelmora::cli
