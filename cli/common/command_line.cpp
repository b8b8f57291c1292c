// SPDX-License-Identifier: Apache-2.0
#include "cli/common/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelmora::cli {

namespace {

// getopt_long reports a long option by this code plus its index, so that a
// short and a long spelling of one option can be told apart in messages.
constexpr int kLongBase = 0x1000;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The complaint about a long option that getopt_long refused ("--name" or
// "--name=value" as written).
std::string LongOptionComplaint(const std::string& word, const std::vector<OptionName>& options) {
  const size_t eq = word.find('=');
  const std::string key = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  std::vector<const OptionName*> matches;
  for (const OptionName& o : options) {
    if (!o.longName) continue;
    if (key == o.longName) {
      matches = {&o};
      break;
    }
    if (std::strncmp(o.longName, key.c_str(), key.size()) == 0) matches.push_back(&o);
  }
  if (matches.size() > 1) {
    std::string names;
    for (const OptionName* m : matches) names += std::string(names.empty() ? "" : ", ") + "--" + m->longName;
    return "option " + Quoted("--" + key) + " is ambiguous (" + names + ")";
  }
  if (matches.size() == 1 && eq != std::string::npos && !matches[0]->value)
    return "option " + Quoted(std::string("--") + matches[0]->longName) + " takes no value";
  return "unknown option " + Quoted(word.substr(0, eq));
}

}  // namespace

std::string ParseArguments(const std::vector<std::string>& args, const std::vector<OptionName>& options,
                           const std::function<std::string(size_t, const std::string&, const std::string&)>& apply,
                           std::vector<std::string>& positional) {
  // "-": every other argument comes back in its place (whatever
  // POSIXLY_CORRECT says); ":": a missing value is told apart.
  std::string shortNames = "-:";
  std::vector<option> longOptions;
  for (size_t i = 0; i < options.size(); ++i) {
    const OptionName& o = options[i];
    if (!o.longName && !o.shortName) continue;
    if (o.shortName) shortNames += std::string(1, o.shortName) + (o.value ? ":" : "");
    if (o.longName)
      longOptions.push_back({o.longName, o.value ? required_argument : no_argument, nullptr, kLongBase + int(i)});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.push_back("program");
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = int(words.size());

  const auto indexOfShort = [&](int c) -> size_t {
    for (size_t i = 0; i < options.size(); ++i)
      if (options[i].shortName == c) return i;
    return options.size();
  };

  optind = 0;  // a fresh scan (glibc), also when called again
  opterr = 0;
  std::string error;
  for (int c; error.empty() && (c = getopt_long(argc, argv.data(), shortNames.c_str(), longOptions.data(), nullptr)) != -1;) {
    const std::string word = optind - 1 < argc ? argv[optind - 1] : "";
    if (c == 1) {
      positional.push_back(optarg);
    } else if (c >= kLongBase) {
      const size_t i = size_t(c - kLongBase);
      error = apply(i, std::string("--") + options[i].longName, optarg ? optarg : "");
    } else if (c == ':') {
      const std::string spelled = optopt >= kLongBase ? std::string("--") + options[size_t(optopt - kLongBase)].longName
                                                      : std::string("-") + char(optopt);
      error = "option " + Quoted(spelled) + " needs a value";
    } else if (c == '?') {
      if (optopt >= kLongBase || (optopt == 0 && word.rfind("--", 0) == 0))
        error = LongOptionComplaint(word, options);
      else
        error = "unknown option " + Quoted(std::string("-") + char(optopt));
    } else {
      error = apply(indexOfShort(c), std::string("-") + char(c), optarg ? optarg : "");
    }
  }
  if (error.empty())
    for (int i = optind; i < argc; ++i) positional.push_back(argv[size_t(i)]);
  optind = 0;
  return error;
}

std::string HelpText(const ProgramText& program, const std::vector<OptionName>& options) {
  constexpr size_t kColumn = 30;
  std::string text;
  const std::string name = program.name;
  // Usage lines: the first says "Usage:", the others line up under it.
  std::string usage = program.usage;
  for (size_t start = 0, line = 0; start <= usage.size(); ++line) {
    const size_t end = std::min(usage.find('\n', start), usage.size());
    text += (line == 0 ? "Usage: " : "   or: ") + name + " " + usage.substr(start, end - start) + "\n";
    start = end + 1;
  }
  text += std::string(program.description) + "\n\n";
  for (const OptionName& o : options) {
    if (!o.longName && !o.shortName) {
      text += std::string(&o == &options.front() ? "" : "\n") + o.help + "\n";
      continue;
    }
    std::string left = o.shortName ? std::string("  -") + o.shortName + (o.longName ? ", " : "") : "      ";
    if (o.longName) left += std::string("--") + o.longName;
    if (o.value) left += std::string(o.longName ? " " : "") + o.value;
    text += left;
    const std::string help = o.help;
    for (size_t start = 0, line = 0; start < help.size(); ++line) {
      const size_t end = std::min(help.find('\n', start), help.size());
      if (line == 0 && left.size() + 2 <= kColumn)
        text += std::string(kColumn - left.size(), ' ');
      else
        text += "\n" + std::string(kColumn, ' ');
      text += help.substr(start, end - start);
      start = end + 1;
    }
    text += "\n";
  }
  text += "\nExit status:\n";
  for (const ExitStatus& e : program.exits) text += "  " + std::to_string(e.code) + "  " + e.meaning + "\n";
  return text;
}

int UsageError(const char* program, const std::string& complaint) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program, complaint.c_str(), program);
  return kExitUsage;
}

std::optional<long> ParseNumber(const std::string& text, long low, long high) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < low || v > high) return std::nullopt;
  return v;
}

}  // namespace pelmora::cli
