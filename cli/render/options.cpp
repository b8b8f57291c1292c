/*
 * Turns the argument list into checked options and works out where each page goes.
 * ParseRenderOptions looks each option up in kOptionDefs and lets Apply check and store its value,
 * then tests the combinations once every argument has been read. The first error stops the parse
 * and travels back as text, so nothing is printed here. The format is settled last, from -f or
 * else from the output name, because several checks depend on it. OutputPath relies on those
 * checks, such as -o and -d not being given together.
 */
#include "cli/render/options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "exchange/dicom/dicom_object.h"

namespace pelmora::cli {

const char kUsageLine[] = "Usage: pelmora-render [OPTIONS] REPORT...";

const char kHelpText[] =
    "Usage: pelmora-render [OPTIONS] REPORT...\n"
    "Renders report files (.kxr) to their printed page, 2400 x 3150 pixels at 300 dpi.\n"
    "\n"
    "  -o, --output FILE    write the page of the one report to FILE\n"
    "  -d, --out-dir DIR    write each page to DIR/<report base name>.<format>\n"
    "                       (without -o or -d: to the current folder)\n"
    "  -f, --format FORMAT  bmp, png, pdf or dcm (a DICOM file); default from the\n"
    "                       extension of -o, else png\n"
    "      --grey           the Black&White page (16 greys, 4 bits a pixel)\n"
    "                       instead of the colour page (8 bits a pixel)\n"
    "      --fit WxH        reduce the page to the size fit-to-window shows in a\n"
    "                       W x H window (24-bit output; never enlarged)\n"
    "      --graphic DIR    folder searched first for fonts and pictures\n"
    "\n"
    "PDF documents (-f pdf):\n"
    "      --merge          one document of all the reports in their order, one\n"
    "                       page and bookmark each, to the file of -o\n"
    "      --paper letter|a4  the page at 100% in the middle of that sheet\n"
    "                       instead of a sheet of the page's own size\n"
    "\n"
    "DICOM files (-f dcm), one a report:\n"
    "      --dicom image    the page as a Secondary Capture image (default)\n"
    "      --dicom pdf      the page's PDF document, encapsulated\n"
    "      --accession TEXT           Accession Number (up to 16 characters)\n"
    "      --institution TEXT         Institution Name (up to 64 characters)\n"
    "      --study-description TEXT   Study Description (up to 64 characters)\n"
    "\n"
    "  -j, --jobs N         render N reports at a time (default: one per processor)\n"
    "  -q, --quiet          no progress bar and no summary\n"
    "  -h, --help           show this help\n"
    "      --version        show the version\n"
    "\n"
    "Exit status: 0 when every report rendered, 1 when any failed (each is named\n"
    "with its reason), 2 for usage errors.\n";

namespace {

// The unsigned char parameter matters: tolower is undefined for negative values, which a plain
// char can hold for bytes above 127. The length never changes, so positions found in the result
// also fit the original.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// A decimal number in [low, high]; nullopt for anything else.
std::optional<int> ParseNumber(const std::string& s, int low, int high) {
  // At most nine digits are let through, so the largest value, 999999999, fits an int and stoi
  // cannot throw. Signs, spaces and an empty text fail here too; leading zeros are accepted.
  if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  const int v = std::stoi(s);
  if (v < low || v > high) return std::nullopt;
  return v;
}

// One accepted option. takesValue decides whether the parser reads a value for it or refuses one.
struct OptionDef {
  char shortName;  // 0: none
  const char* longName;
  bool takesValue;
};
// Each longName must have a branch of the same spelling in Apply, which otherwise accepts the
// option without any effect. Short options are turned into their long names through this table as
// well.
constexpr OptionDef kOptionDefs[] = {
    {'o', "output", true}, {'d', "out-dir", true}, {'f', "format", true}, {0, "grey", false},
    {0, "fit", true},      {0, "graphic", true},   {'j', "jobs", true},   {'q', "quiet", false},
    {'h', "help", false},  {0, "version", false},  {0, "dicom", true},      {0, "accession", true},
    {0, "institution", true}, {0, "study-description", true}, {0, "merge", false}, {0, "paper", true},
};

// Applies one option; returns a usage error or "".
std::string Apply(RenderOptions& o, const OptionDef& def, const std::string& name, const std::string& value,
                  std::optional<Format>& format) {
  // Branches go by the long name, while messages use name, the form the user typed: -j 0 is
  // reported as option -j.
  const std::string id = def.longName;
  if (id == "output") {
    if (value.empty()) return "option " + name + " needs a file name";
    // Refuses names that can only mean a folder: out/ by its last character, and . or a/.. by
    // their last part. An existing folder written without the slash, such as out, passes this
    // test.
    const std::string last = std::filesystem::path(value).filename().string();
    if (value.back() == '/' || last == "." || last == "..")
      return "option " + name + " needs a file name, not the folder '" + value + "' (use -d for a folder)";
    o.output = value;
  } else if (id == "out-dir") {
    if (value.empty()) return "option " + name + " needs a folder";
    o.outDir = value;
  } else if (id == "format") {
    // The choice goes into the separate optional, not into o.format, so the caller can tell an
    // explicit -f png from no -f at all.
    const std::string f = Lower(value);
    if (f == "bmp")
      format = Format::kBmp;
    else if (f == "png")
      format = Format::kPng;
    else if (f == "pdf")
      format = Format::kPdf;
    else if (f == "dcm")
      format = Format::kDcm;
    else
      return "unknown format '" + value + "' (use bmp, png, pdf or dcm)";
  } else if (id == "grey") {
    o.grey = true;
  } else if (id == "fit") {
    // Searching the lowered copy lets 800X600 work as well. The split is at the first x, so
    // 800x600x2 leaves 600x2 as the height, which ParseNumber refuses. Without an x both parts are
    // empty and the one message below covers every case.
    const size_t x = Lower(value).find('x');
    const auto w = x == std::string::npos ? std::nullopt : ParseNumber(value.substr(0, x), 1, 100000);
    const auto h = x == std::string::npos ? std::nullopt : ParseNumber(value.substr(x + 1), 1, 100000);
    if (!w || !h) return "--fit needs a window size WxH, e.g. 800x600 (1 to 100000 each)";
    o.fit = true;
    o.fitWidth = *w;
    o.fitHeight = *h;
  } else if (id == "graphic") {
    o.graphic = value;
  } else if (id == "jobs") {
    const auto n = ParseNumber(value, 1, 1024);
    if (!n) return "option " + name + " needs a number from 1 to 1024";
    o.jobs = *n;
  } else if (id == "dicom") {
    const std::string k = Lower(value);
    if (k != "image" && k != "pdf") return "unknown DICOM kind '" + value + "' (use image or pdf)";
    o.dicomPdf = k == "pdf";
  } else if (id == "merge") {
    o.merge = true;
  } else if (id == "paper") {
    const std::string k = Lower(value);
    if (k == "letter")
      o.paper = RenderOptions::Paper::kLetter;
    else if (k == "a4")
      o.paper = RenderOptions::Paper::kA4;
    else
      return "unknown paper '" + value + "' (use letter or a4)";
    // Lets the later check refuse --paper for other formats.
    o.paperGiven = true;
  } else if (id == "accession") {
    o.accession = value;
  } else if (id == "institution") {
    o.institution = value;
  } else if (id == "study-description") {
    o.studyDescription = value;
  } else if (id == "quiet") {
    o.quiet = true;
  } else if (id == "help") {
    o.help = true;
  } else if (id == "version") {
    o.version = true;
  }
  return "";
}

}  // namespace

// Reads the arguments once from left to right; options and reports may be mixed, and a repeated
// option with a value keeps the last one.
ParsedOptions ParseRenderOptions(const std::vector<std::string>& args) {
  ParsedOptions result;
  RenderOptions& o = result.options;
  std::optional<Format> format;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size() && result.error.empty(); ++i) {
    const std::string& arg = args[i];
    // A lone - is shorter than two characters and counts as a report, as does everything after --.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      o.reports.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg[1] == '-') {  // --name or --name=value
      const size_t eq = arg.find('=');
      // For --jobs=3 the equals sign is at 6, so four characters from position 2 give jobs.
      // Without one the whole rest is the key.
      const std::string key = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const OptionDef* def = nullptr;
      for (const OptionDef& s : kOptionDefs)
        if (key == s.longName) def = &s;
      const std::string name = "--" + key;
      if (!def) {
        result.error = "unknown option '" + name + "'";
      } else if (!def->takesValue && eq != std::string::npos) {
        result.error = "option " + name + " takes no value";
      } else if (def->takesValue && eq == std::string::npos && i + 1 >= args.size()) {
        result.error = "option " + name + " needs a value";
      } else {
        // A separate value is taken as it stands, even if it starts with a dash, and ++i keeps the
        // outer loop from reading it again. --output= passes an empty value, which Apply then
        // refuses.
        const std::string value = !def->takesValue ? "" : eq != std::string::npos ? arg.substr(eq + 1) : args[++i];
        result.error = Apply(o, *def, name, value, format);
      }
      continue;
    }
    // -abc: flags grouped; a value option takes the rest of the word or the next argument.
    for (size_t k = 1; k < arg.size() && result.error.empty(); ++k) {
      // For -qj4, q is applied as a flag, then j takes the remaining 4 as its value.
      const OptionDef* def = nullptr;
      for (const OptionDef& s : kOptionDefs)
        if (s.shortName && s.shortName == arg[k]) def = &s;
      const std::string name = std::string("-") + arg[k];
      if (!def) {
        result.error = "unknown option '" + name + "'";
      } else if (!def->takesValue) {
        result.error = Apply(o, *def, name, "", format);
      } else {
        std::string value;
        if (k + 1 < arg.size())
          value = arg.substr(k + 1);
        else if (i + 1 < args.size())
          value = args[++i];
        else
          result.error = "option " + name + " needs a value";
        if (result.error.empty()) result.error = Apply(o, *def, name, value, format);
        // The rest of the word was the value, so its letters must not be read as more flags.
        break;
      }
    }
  }
  // Help and version need no report, so they leave before the checks below. An error found while
  // reading still wins over them.
  if (!result.error.empty() || o.help || o.version) return result;

  if (o.reports.empty())
    result.error = "no report given";
  else if (!o.output.empty() && !o.outDir.empty())
    result.error = "-o and -d cannot be used together";
  else if (o.merge && o.output.empty())
    result.error = "--merge needs -o FILE.pdf";
  else if (!o.output.empty() && o.reports.size() > 1 && !o.merge)
    result.error = "-o takes one report; use -d for several, or --merge for one PDF document";
  if (format) {
    o.format = *format;
  } else {
    // Without -o the extension is empty and the result is png. With --merge, the name all gives
    // pdf, but all.png gives png and is refused below.
    const std::string ext = Lower(std::filesystem::path(o.output).extension().string());
    o.format = ext == ".bmp"   ? Format::kBmp
               : ext == ".dcm" ? Format::kDcm
               : ext == ".pdf" ? Format::kPdf
               : ext == ".png" ? Format::kPng
               : o.merge       ? Format::kPdf  // a merge makes a document whatever its name
                               : Format::kPng;
  }
  if (!result.error.empty()) return result;
  // These checks need the final format, whether it came from -f or from the extension: -o doc.pdf
  // with --fit is refused just like -f pdf.
  if (o.fit && (o.format == Format::kDcm || o.format == Format::kPdf)) {
    result.error = "--fit applies to bmp and png pages only";
  } else if (o.merge && o.format != Format::kPdf) {
    result.error = "--merge makes a PDF document (-f pdf)";
  } else if (o.paperGiven && o.format != Format::kPdf) {
    result.error = "--paper applies to PDF documents (-f pdf)";
  } else {
    // The DICOM texts are checked for every format that gets this far, so a bad one is a usage
    // error before any report is rendered.
    exchange::DicomOptions dicom;
    dicom.accession = o.accession;
    dicom.institution = o.institution;
    dicom.studyDescription = o.studyDescription;
    if (const Status s = exchange::CheckDicomOptions(dicom); !s.ok()) result.error = s.reason();
  }
  return result;
}

// There is no default case, so compilers can warn when a new format is not handled; png leaves the
// switch and takes the return below.
const char* FormatExtension(Format format) {
  switch (format) {
    case Format::kBmp: return ".bmp";
    case Format::kDcm: return ".dcm";
    case Format::kPdf: return ".pdf";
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
