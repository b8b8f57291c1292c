// SPDX-License-Identifier: Apache-2.0
#include "cli/render/options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "cli/common/command_line.h"
#include "exchange/dicom/dicom_object.h"

namespace pelmora::cli {

namespace {

using Apply = Option<RenderOptions>::Apply;

// The unsigned char parameter matters: tolower is undefined for negative values, which a plain
// char can hold for bytes above 127. The length never changes, so positions found in the result
// also fit the original.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Output(RenderOptions& o, const std::string& value, const std::string& spelled) {
  if (value.empty()) return "option " + spelled + " needs a file name";
  const std::string last = std::filesystem::path(value).filename().string();
  if (value.back() == '/' || last == "." || last == "..")
    return "option " + spelled + " needs a file name, not the folder '" + value + "' (use -d for a folder)";
  o.output = value;
  return "";
}

std::string OutDir(RenderOptions& o, const std::string& value, const std::string& spelled) {
  if (value.empty()) return "option " + spelled + " needs a folder";
  o.outDir = value;
  return "";
}

std::string FormatOption(RenderOptions& o, const std::string& value, const std::string&) {
  const std::string f = Lower(value);
  if (f == "bmp")
    o.formatGiven = Format::kBmp;
  else if (f == "png")
    o.formatGiven = Format::kPng;
  else if (f == "pdf")
    o.formatGiven = Format::kPdf;
  else if (f == "dcm")
    o.formatGiven = Format::kDcm;
  else if (f == "txt")
    o.formatGiven = Format::kTxt;
  else if (f == "json")
    o.formatGiven = Format::kJson;
  else
    return "unknown format '" + value + "' (use bmp, png, pdf, dcm, txt or json)";
  return "";
}

std::string Fit(RenderOptions& o, const std::string& value, const std::string&) {
  const size_t x = Lower(value).find('x');
  const auto w = x == std::string::npos ? std::nullopt : ParseNumber(value.substr(0, x), 1, 100000);
  const auto h = x == std::string::npos ? std::nullopt : ParseNumber(value.substr(x + 1), 1, 100000);
  if (!w || !h) return "--fit needs a window size WxH, e.g. 800x600 (1 to 100000 each)";
  o.fit = true;
  o.fitWidth = int(*w);
  o.fitHeight = int(*h);
  return "";
}

std::string Graphic(RenderOptions& o, const std::string& value, const std::string&) {
  o.graphic = value;
  return "";
}

std::string DicomKind(RenderOptions& o, const std::string& value, const std::string&) {
  const std::string k = Lower(value);
  if (k != "image" && k != "pdf") return "unknown DICOM kind '" + value + "' (use image or pdf)";
  o.dicomPdf = k == "pdf";
  return "";
}

std::string Colour(RenderOptions& o, const std::string& value, const std::string&) {
  const std::string k = Lower(value);
  if (k != "rgb" && k != "palette") return "unknown colour form '" + value + "' (use rgb or palette)";
  o.palette = k == "palette";
  return "";
}

std::string Paper(RenderOptions& o, const std::string& value, const std::string&) {
  const std::string k = Lower(value);
  if (k == "letter")
    o.paper = exchange::Paper::Letter;
  else if (k == "a4")
    o.paper = exchange::Paper::A4;
  else
    return "unknown paper '" + value + "' (use letter or a4)";
  o.paperGiven = true;
  return "";
}

const std::vector<Option<RenderOptions>>& Table() {
  static const std::vector<Option<RenderOptions>> table = {
      {'o', "output", "FILE", "write the page of the one report to FILE", Output},
      {'d', "out-dir", "DIR", "write each page to DIR/<report base name>.<format>\n"
                              "(without -o or -d: to the current folder)", OutDir},
      {'f', "format", "FORMAT", "bmp, png, pdf or dcm (a DICOM file), or the page's text:\n"
                                "txt (UTF-8 in reading order) or json (every text with\n"
                                "its place, face and colours); default from the\n"
                                "extension of -o, else png", FormatOption},
      {0, "grey", nullptr, "the Black&White page (16 greys, 4 bits a pixel)\n"
                           "instead of the colour page (8 bits a pixel)", Flag(&RenderOptions::grey)},
      {0, "fit", "WxH", "reduce the page to the size fit-to-window shows in a\n"
                        "W x H window (24-bit output; never enlarged)", Fit},
      {0, "graphic", "DIR", "folder searched first for fonts and pictures", Graphic},
      Option<RenderOptions>("PDF documents (-f pdf):"),
      {0, "merge", nullptr, "one document of all the reports in their order, one\n"
                            "page and bookmark each, to the file of -o", Flag(&RenderOptions::merge)},
      {0, "paper", "letter|a4", "the page at 100% in the middle of that sheet\n"
                                "instead of a sheet of the page's own size", Paper},
      Option<RenderOptions>("DICOM files (-f dcm), one a report:"),
      {0, "dicom", "image|pdf", "the page as a Secondary Capture image (image, the\n"
                                "default) or its PDF document, encapsulated (pdf)", DicomKind},
      {0, "colour", "rgb|palette", "the colour page's pixels as RGB (the default; every\n"
                                   "reader shows it) or as PALETTE COLOR (its 40 colours)", Colour},
      {0, "accession", "TEXT", "Accession Number (up to 16 characters)", SetText(&RenderOptions::accession)},
      {0, "institution", "TEXT", "Institution Name (up to 64 characters)", SetText(&RenderOptions::institution)},
      {0, "study-description", "TEXT", "Study Description (up to 64 characters)",
       SetText(&RenderOptions::studyDescription)},
      Option<RenderOptions>("Running:"),
      {'j', "jobs", "N", "render N reports at a time (default: one per processor)", Number(&RenderOptions::jobs, 1, 1024)},
      {'q', "quiet", nullptr, "no progress bar and no summary", Flag(&RenderOptions::quiet)},
      {'h', "help", nullptr, "show this help", Flag(&RenderOptions::help)},
      {0, "version", nullptr, "show the version", Flag(&RenderOptions::version)},
  };
  return table;
}

const ProgramText kProgram = {
    "pelmora-render",
    "[OPTIONS] REPORT...",
    "Renders report files (.kxr) to their printed page, 2400 x 3150 pixels at 300 dpi.",
    {{0, "every report rendered"},
     {1, "a report failed (each is named on standard error with its reason)"},
     {2, "usage error"}},
};

}  // namespace

ParsedOptions ParseRenderOptions(const std::vector<std::string>& args) {
  ParsedOptions result;
  RenderOptions& o = result.options;
  result.error = ParseOptions(args, Table(), o, o.reports);
  if (!result.error.empty() || o.help || o.version) return result;

  if (o.reports.empty())
    result.error = "no report given";
  else if (!o.output.empty() && !o.outDir.empty())
    result.error = "-o and -d cannot be used together";
  else if (o.merge && o.output.empty())
    result.error = "--merge needs -o FILE.pdf";
  else if (!o.output.empty() && o.reports.size() > 1 && !o.merge)
    result.error = "-o takes one report; use -d for several, or --merge for one PDF document";
  if (o.formatGiven) {
    o.format = *o.formatGiven;
  } else {
    const std::string ext = Lower(std::filesystem::path(o.output).extension().string());
    o.format = ext == ".bmp"   ? Format::kBmp
               : ext == ".dcm" ? Format::kDcm
               : ext == ".pdf" ? Format::kPdf
               : ext == ".png" ? Format::kPng
               : ext == ".txt" ? Format::kTxt
               : ext == ".json" ? Format::kJson
               : o.merge       ? Format::kPdf  // a merge makes a document whatever its name
                               : Format::kPng;
  }
  if (!result.error.empty()) return result;
  if (o.fit && o.format != Format::kBmp && o.format != Format::kPng) {
    result.error = "--fit applies to bmp and png pages only";
  } else if (o.merge && o.format != Format::kPdf) {
    result.error = "--merge makes a PDF document (-f pdf)";
  } else if (o.paperGiven && o.format != Format::kPdf) {
    result.error = "--paper applies to PDF documents (-f pdf)";
  } else {
    exchange::DicomOptions dicom;
    dicom.accession = o.accession;
    dicom.institution = o.institution;
    dicom.studyDescription = o.studyDescription;
    if (const Status s = exchange::CheckDicomOptions(dicom); !s.ok()) result.error = s.reason();
  }
  return result;
}

std::string RenderHelpText() { return HelpText(kProgram, Table()); }

const char* FormatExtension(Format format) {
  switch (format) {
    case Format::kBmp: return ".bmp";
    case Format::kDcm: return ".dcm";
    case Format::kPdf: return ".pdf";
    case Format::kTxt: return ".txt";
    case Format::kJson: return ".json";
    case Format::kPng: break;
  }
  return ".png";
}

// Works on the names alone and does not look at the disk. stem drops only the last extension:
// a/x.v2.kxr becomes x.v2.png in the current folder.
std::string OutputPath(const RenderOptions& options, const std::string& report) {
  if (!options.output.empty()) return options.output;
  const std::string base = std::filesystem::path(report).stem().string();
  const std::string file = base + FormatExtension(options.format);
  if (options.outDir.empty()) return file;
  // outDir is not empty here, which back() requires. Both out and out/ lead to out/x.png.
  const char last = options.outDir.back();
  return options.outDir + (last == '/' ? "" : "/") + file;
}

}  // namespace pelmora::cli
