// SPDX-License-Identifier: Apache-2.0
// One command-line style for the tools: GNU getopt_long under a table of
// options. Each option is one table entry (names, value name, help text,
// what it does), and the same table gives the help text, so that a new
// option is one line. Usage errors read "PROG: complaint" followed by
// "Try 'PROG --help' for more information." and end the program with 2.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::cli {

constexpr int kExitUsage = 2;

// The part of an option that parsing and help need.
struct OptionName {
  char shortName;        // 0: a long name only
  const char* longName;  // nullptr: not an option but a heading in the help (the help text)
  const char* value;     // nullptr: a flag; else the value's name in the help ("FILE")
  const char* help;      // lines separated by '\n'
};

// An option of a program whose settings are an Options record. apply gets
// the value (empty for a flag) and the name as it was spelled ("-j" or
// "--jobs", for messages); it returns a usage error, or "" when all is well.
template <class Options>
struct Option : OptionName {
  using Apply = std::function<std::string(Options&, const std::string& value, const std::string& spelled)>;
  Option(char s, const char* l, const char* v, const char* h, Apply a) : OptionName{s, l, v, h}, apply(std::move(a)) {}
  explicit Option(const char* heading) : OptionName{0, nullptr, nullptr, heading} {}
  Apply apply;
};

// One exit status and what it means, for the help and the manual page.
struct ExitStatus {
  int code;
  const char* meaning;
};

// What --help says around the options.
struct ProgramText {
  const char* name;         // "pelmora-render"
  const char* usage;        // after the name: "[OPTIONS] REPORT..."; '\n' starts another usage line
  const char* description;  // one paragraph or more, '\n' ends a line
  std::vector<ExitStatus> exits;
};

// Walks args (without the program name) through getopt_long: calls
// apply(index into options, spelled name, value) for each option in order
// and collects the other arguments (all after "--") in positional. Options
// and other arguments may come in any order; a long name may be shortened
// while it stays unique. Returns "" or the usage error.
std::string ParseArguments(const std::vector<std::string>& args, const std::vector<OptionName>& options,
                           const std::function<std::string(size_t, const std::string&, const std::string&)>& apply,
                           std::vector<std::string>& positional);

template <class Options>
std::vector<OptionName> Names(const std::vector<Option<Options>>& table) {
  return std::vector<OptionName>(table.begin(), table.end());
}

template <class Options>
std::string ParseOptions(const std::vector<std::string>& args, const std::vector<Option<Options>>& table,
                         Options& options, std::vector<std::string>& positional) {
  return ParseArguments(
      args, Names(table),
      [&](size_t i, const std::string& spelled, const std::string& value) {
        return table[i].apply(options, value, spelled);
      },
      positional);
}

std::string HelpText(const ProgramText& program, const std::vector<OptionName>& options);

template <class Options>
std::string HelpText(const ProgramText& program, const std::vector<Option<Options>>& table) {
  return HelpText(program, Names(table));
}

// Prints the usage error to standard error; returns kExitUsage.
int UsageError(const char* program, const std::string& complaint);

// A decimal number in [low, high], nothing else around it.
std::optional<long> ParseNumber(const std::string& text, long low, long high);

// What an option does, for the common kinds of option.
template <class Options>
typename Option<Options>::Apply Flag(bool Options::*member) {
  return [member](Options& o, const std::string&, const std::string&) {
    o.*member = true;
    return std::string();
  };
}

template <class Options, class Text>
typename Option<Options>::Apply SetText(Text Options::*member) {
  return [member](Options& o, const std::string& value, const std::string&) {
    o.*member = value;
    return std::string();
  };
}

// "-j takes a number from 1 to 64: 0" for a value out of range.
template <class Options>
typename Option<Options>::Apply Number(int Options::*member, int low, int high) {
  return [member, low, high](Options& o, const std::string& value, const std::string& spelled) {
    const std::optional<long> n = ParseNumber(value, low, high);
    if (!n)
      return spelled + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + value;
    o.*member = int(*n);
    return std::string();
  };
}

}  // namespace pelmora::cli
