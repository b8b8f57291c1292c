// SPDX-License-Identifier: Apache-2.0
// Every command-line tool whose standard output cannot take what it writes
// (here /dev/full) ends with status 1 and names the error, for its results
// as for --help and --version.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  std::string tool;
  std::vector<std::string> args;
  std::string message;  // on standard error besides the reason
};

std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TEST(StandardOutput, AFullDeviceEndsEveryToolWithStatusOneNamingTheError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const pelmora::testing::TempFolder temp("pelmora-stdout");
  const fs::path& scratch = temp.path();
  const std::string samples = PELMORA_SAMPLES;
  std::vector<Case> cases = {
      {PELMORA_RENDER, {"--help"}, "pelmora-render: cannot write standard output"},
      {PELMORA_RENDER, {"--version"}, "pelmora-render: cannot write standard output"},
      {PELMORA_FIND, {"--help"}, "pelmora-find: cannot write standard output"},
      {PELMORA_FIND, {"--version"}, "pelmora-find: cannot write standard output"},
      {PELMORA_FIND, {samples}, "pelmora-find: cannot write standard output"},
      {PELMORA_FIND, {"--json", samples}, "pelmora-find: cannot write standard output"},
  };
#ifdef PELMORA_SEND
  cases.push_back({PELMORA_SEND, {"--help"}, "pelmora-send: cannot write standard output"});
  cases.push_back({PELMORA_SEND, {"--version"}, "pelmora-send: cannot write standard output"});
  // The stock list cannot be written: the job stops before the journal or the PACS.
  cases.push_back({PELMORA_SEND,
                   {"--host", "127.0.0.1", "--port", "9", "--called-aet", "NONE", "--retries", "0", "--journal",
                    (scratch / "journal.sqlite").string(), samples + "/arterial.kxr"},
                   "nothing was sent"});
#endif
  for (const Case& c : cases) {
    std::string command = Quote(c.tool);
    for (const std::string& a : c.args) command += " " + Quote(a);
    SCOPED_TRACE(command);
    const fs::path err = scratch / "err";
    const int status = std::system((command + " >/dev/full 2>" + Quote(err.string())).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(c.message), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("No space left on device"), std::string::npos) << text.str();
  }
  EXPECT_FALSE(fs::exists(scratch / "journal.sqlite"));
}

}  // namespace
