// SPDX-License-Identifier: Apache-2.0
// The command line of pelmora-render.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "exchange/pdf/paper.h"

namespace pelmora::cli {

// kTxt and kJson: the page's text instead of its picture.
enum class Format { kBmp, kPng, kPdf, kDcm, kTxt, kJson };

struct RenderOptions {
  std::vector<std::string> reports;
  std::string output;  // -o: the one report's page goes here
  std::string outDir;  // -d: each page to outDir/<base name>.<format>
  Format format = Format::kPng;          // -f, else from the extension of -o
  std::optional<Format> formatGiven;      // -f as given
  bool grey = false;
  bool fit = false;
  int fitWidth = 0, fitHeight = 0;  // the window of --fit
  std::optional<std::string> graphic;
  // PDF documents (-f pdf)
  bool merge = false;  // --merge: one document of all reports, to -o
  exchange::Paper paper = exchange::Paper::Page;
  bool paperGiven = false;
  // DICOM objects (-f dcm)
  bool dicomPdf = false;  // --dicom pdf: the PDF document encapsulated instead of the image
  bool palette = false;   // --colour palette: the colour page as PALETTE COLOR instead of RGB
  std::string accession, institution, studyDescription;
  int jobs = 0;  // 0: one per processor
  bool quiet = false;
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  RenderOptions options;
  std::string error;  // not empty: a usage error
};

ParsedOptions ParseRenderOptions(const std::vector<std::string>& args);  // without the program name

// The file name extension of a format, with its dot.
const char* FormatExtension(Format format);

// Where the page of report goes: the -o file, or <folder>/<base name>.<ext>
// with the current folder when -d is not given.
std::string OutputPath(const RenderOptions& options, const std::string& report);

std::string RenderHelpText();

}  // namespace pelmora::cli
