// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "cli/render/options.h"

namespace pelmora::cli {
namespace {

// The table mixes separate, attached and grouped spellings with upper-case names, so that each
// gives the same options as the plain form.
TEST(ParseRenderOptions, FormsOfOptionsAndTheDefaultFormat) {
  struct Case {
    std::vector<std::string> args;
    Format format;
    std::string output, outDir;
    int jobs;
  };
  const Case cases[] = {
      {{"a.kxr"}, Format::kPng, "", "", 0},
      {{"-o", "page.BMP", "a.kxr"}, Format::kBmp, "page.BMP", "", 0},
      {{"-opage.bmp", "a.kxr"}, Format::kBmp, "page.bmp", "", 0},
      {{"--output=page.tif", "a.kxr"}, Format::kPng, "page.tif", "", 0},  // unknown extension: png
      {{"-f", "BMP", "-o", "page.png", "a.kxr"}, Format::kBmp, "page.png", "", 0},  // -f wins
      {{"-d", "out", "-f", "bmp", "a.kxr", "b.kxr"}, Format::kBmp, "", "out", 0},
      {{"--out-dir=out", "--jobs=3", "a.kxr"}, Format::kPng, "", "out", 3},
      {{"-qj4", "a.kxr"}, Format::kPng, "", "", 4},
      {{"-j", "2", "--", "-o"}, Format::kPng, "", "", 2},  // after --, "-o" is a report
      {{"-o", "obj.DCM", "a.kxr"}, Format::kDcm, "obj.DCM", "", 0},
      {{"-f", "dcm", "-d", "out", "a.kxr"}, Format::kDcm, "", "out", 0},
      {{"-o", "doc.pdf", "a.kxr"}, Format::kPdf, "doc.pdf", "", 0},
      {{"--merge", "-o", "all", "a.kxr", "b.kxr"}, Format::kPdf, "all", "", 0},  // a merge is a PDF
  };
  for (const Case& c : cases) {
    // Adds the first argument to a failure message, which also means that a case needs at least
    // one argument.
    SCOPED_TRACE(c.args[0]);
    const ParsedOptions p = ParseRenderOptions(c.args);
    // A refused command line ends the test here, since its options may be only partly filled in.
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.format, c.format);
    EXPECT_EQ(p.options.output, c.output);
    EXPECT_EQ(p.options.outDir, c.outDir);
    EXPECT_EQ(p.options.jobs, c.jobs);
    EXPECT_FALSE(p.options.reports.empty());
  }
  // Options without a column in the table are checked on one command line of their own.
  const ParsedOptions fit = ParseRenderOptions({"--grey", "--fit", "800x600", "--graphic", "g", "a.kxr"});
  ASSERT_EQ(fit.error, "");
  EXPECT_TRUE(fit.options.grey);
  EXPECT_TRUE(fit.options.fit);
  EXPECT_EQ(fit.options.fitWidth, 800);
  EXPECT_EQ(fit.options.fitHeight, 600);
  // An unset folder would compare as an empty text and fail, where reading the optional directly
  // would be undefined.
  EXPECT_EQ(fit.options.graphic.value_or(""), "g");
}

// The paths come from real parsed options, so the format from -f or from the default is tested
// together with the folder and the name.
TEST(OutputPath, BaseNameOfTheReportWithTheFormat) {
  struct Case {
    std::vector<std::string> args;
    std::string report, want;
  };
  const Case cases[] = {
      {{"x.kxr"}, "x.kxr", "x.png"},
      {{"-d", "out", "a/b/x.kxr"}, "a/b/x.kxr", "out/x.png"},
      {{"-d", "out/", "-f", "bmp", "x.v2.kxr"}, "x.v2.kxr", "out/x.v2.bmp"},
      {{"-o", "page.bmp", "x.kxr"}, "x.kxr", "page.bmp"},
      {{"-d", "/tmp", "noext"}, "noext", "/tmp/noext.png"},
      {{"-f", "dcm", "a/x.kxr"}, "a/x.kxr", "x.dcm"},
      {{"-d", "out", "-f", "PDF", "x.kxr"}, "x.kxr", "out/x.pdf"},
  };
  for (const Case& c : cases) {
    const ParsedOptions p = ParseRenderOptions(c.args);
    ASSERT_EQ(p.error, "");
    // The report is passed separately from args, and OutputPath uses it only when there is no -o:
    // page.bmp is kept whatever the report is called.
    EXPECT_EQ(OutputPath(p.options, c.report), c.want);
  }
}

}  // namespace
}  // namespace pelmora::cli
