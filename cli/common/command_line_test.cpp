// SPDX-License-Identifier: Apache-2.0
#include "cli/common/command_line.h"

#include <gtest/gtest.h>

namespace pelmora::cli {
namespace {

struct Settings {
  bool quiet = false, verbose = false;
  int jobs = 0;
  std::string output, verify;
  std::vector<std::string> rest;
};

const std::vector<Option<Settings>> kTable = {
    {'q', "quiet", nullptr, "no progress", Flag(&Settings::quiet)},
    {'v', "verbose", nullptr, "more", Flag(&Settings::verbose)},
    {'j', "jobs", "N", "N at a time", Number(&Settings::jobs, 1, 64)},
    {'o', "output", "FILE", "write to FILE\nnot elsewhere", SetText(&Settings::output)},
    Option<Settings>("Checks:"),
    {0, "verify", "HOW", "how to verify", SetText(&Settings::verify)},
    {0, "version", nullptr, "show the version", Flag(&Settings::verbose)},
};

TEST(ParseOptions, EverySpellingOfAnOption) {
  struct Case {
    std::vector<std::string> args;
    int jobs;
    std::string output;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{"-j", "4", "a"}, 4, "", {"a"}},
      {{"-j4", "a"}, 4, "", {"a"}},
      {{"--jobs=4", "a"}, 4, "", {"a"}},
      {{"--jobs", "4", "a"}, 4, "", {"a"}},
      {{"-qj4", "a"}, 4, "", {"a"}},
      {{"a", "-ofile", "b"}, 0, "file", {"a", "b"}},  // options between the others, order kept
      {{"--out=x", "a"}, 0, "x", {"a"}},             // a unique abbreviation
      {{"-o", "-", "-", ""}, 0, "-", {"-", ""}},       // "-" and "" are not options
      {{"a", "--", "-q", "--jobs=x"}, 0, "", {"a", "-q", "--jobs=x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    Settings s;
    EXPECT_EQ(ParseOptions(c.args, kTable, s, s.rest), "");
    EXPECT_EQ(s.jobs, c.jobs);
    EXPECT_EQ(s.output, c.output);
    EXPECT_EQ(s.rest, c.rest);
  }
}

TEST(ParseOptions, UsageErrorsNameTheOptionAsWritten) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--foo"}, "unknown option '--foo'"},
      {{"--foo=1"}, "unknown option '--foo'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-qx"}, "unknown option '-x'"},
      {{"a", "-o"}, "option '-o' needs a value"},
      {{"--output"}, "option '--output' needs a value"},
      {{"--quiet=yes"}, "option '--quiet' takes no value"},
      {{"--ver"}, "option '--ver' is ambiguous (--verbose, --verify, --version)"},
      {{"-j", "0"}, "-j takes a number from 1 to 64: 0"},
      {{"--jobs=4x"}, "--jobs takes a number from 1 to 64: 4x"},
  };
  for (const auto& [args, error] : cases) {
    Settings s;
    EXPECT_EQ(ParseOptions(args, kTable, s, s.rest), error);
  }
  // A second parse starts afresh.
  Settings s;
  EXPECT_EQ(ParseOptions({"-q", "a"}, kTable, s, s.rest), "");
  EXPECT_TRUE(s.quiet);
}

TEST(HelpText, OptionsInColumnsWithHeadingsAndExitStatuses) {
  const ProgramText program = {"tool", "[OPTIONS] FILE...\n--version", "Does things.", {{0, "done"}, {2, "usage error"}}};
  EXPECT_EQ(HelpText(program, kTable),
            "Usage: tool [OPTIONS] FILE...\n"
            "   or: tool --version\n"
            "Does things.\n"
            "\n"
            "  -q, --quiet                 no progress\n"
            "  -v, --verbose               more\n"
            "  -j, --jobs N                N at a time\n"
            "  -o, --output FILE           write to FILE\n"
            "                              not elsewhere\n"
            "\n"
            "Checks:\n"
            "      --verify HOW            how to verify\n"
            "      --version               show the version\n"
            "\n"
            "Exit status:\n"
            "  0  done\n"
            "  2  usage error\n");
}

}  // namespace
}  // namespace pelmora::cli
