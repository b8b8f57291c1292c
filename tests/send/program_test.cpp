// SPDX-License-Identifier: Apache-2.0
// The peer tests' process helper: a program that ends before it answers is
// told apart from one that is slow, with its log's tail; one that ignores
// SIGTERM is killed after the grace; the children of its group go with it.
#include "tests/send/program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "support/temp_folder.h"

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;

ProgramOptions Shell(const std::string& script, const std::string& log) {
  ProgramOptions options;
  options.argv = {"/bin/sh", "-c", script};
  options.log = log;
  return options;
}

TEST(ProgramTest, WaitsUntilItAnswersOrSaysHowItEnded) {
  TempFolder temp("pelmora-program");
  const std::string log = (temp.path() / "log").string();
  std::string error;
  struct Case {
    const char* what;
    ProgramOptions options;
    Program::Wait wait;
    const char* reason;  // in the error
  };
  Case cases[] = {
      {"ends first", Shell("echo the port is taken; exit 3", log), Program::Wait::kEnded, "sh ended with status 3"},
      {"cannot run", {}, Program::Wait::kEnded, "cannot run /nonexistent/server"},
      {"never answers", Shell("echo waiting; sleep 30", log), Program::Wait::kTimedOut, "did not answer within 300 ms"},
  };
  cases[1].options.argv = {"/nonexistent/server"};
  cases[1].options.log = log;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program program;
    c.options.truncateLog = true;
    ASSERT_TRUE(program.Start(c.options, error)) << error;
    EXPECT_EQ(program.WaitForPort(FreePort(), 300ms, error), c.wait);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("its log ends: "), std::string::npos) << error;
    EXPECT_FALSE(program.Running());  // reaped, or stopped at the limit
  }
  cases[0].options.log = "";  // nothing to show
  Program quiet;
  ASSERT_TRUE(quiet.Start(cases[0].options, error));
  EXPECT_EQ(quiet.WaitUntil([] { return false; }, 10s, error), Program::Wait::kEnded);
  EXPECT_NE(error.find("its log is empty"), std::string::npos) << error;

  // A Unix socket that answers (here made by the test itself).
  const std::string path = (temp.path() / "s").string();
  Program server;
  ASSERT_TRUE(server.Start(Shell("sleep 30", log), error)) << error;
  EXPECT_FALSE(SocketAnswers(path));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  EXPECT_EQ(server.WaitForSocket(path, 10s, error), Program::Wait::kReady) << error;
  ::close(fd);
}

// Whether a process is gone: no longer there, or a zombie that nothing reaps.
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
}

TEST(ProgramTest, StopKillsWhatIgnoresSigtermAndTheChildrenOfItsGroup) {
  TempFolder temp("pelmora-program");
  const std::string pidFile = (temp.path() / "child").string();
  ProgramOptions options = Shell("trap '' TERM; sleep 30 & echo $! > " + pidFile + "; wait", "");
  options.ownGroup = true;
  Program program;
  std::string error;
  ASSERT_TRUE(program.Start(options, error)) << error;
  pid_t child = 0;
  ASSERT_EQ(program.WaitUntil([&] { return bool(std::ifstream(pidFile) >> child); }, 10s, error), Program::Wait::kReady)
      << error;
  const auto start = std::chrono::steady_clock::now();
  program.Stop(200ms);
  EXPECT_FALSE(program.Running());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // The child is gone too (it may take the kernel a moment).
  for (int i = 0; i < 200 && !Gone(child); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(Gone(child));
}

}  // namespace
}  // namespace pelmora::testing
