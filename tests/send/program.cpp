// SPDX-License-Identifier: Apache-2.0
#include "tests/send/program.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace pelmora::testing {
namespace {

// What the child needs, made before the fork: the child of a process with
// threads may only call what is async-signal-safe.
struct Launch {
  explicit Launch(const ProgramOptions& o) : args(o.argv), folder(o.folder), user(o.user), ownGroup(o.ownGroup) {
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const auto& [name, value] : o.environment) replaced |= entry.rfind(name + "=", 0) == 0;
      if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : o.environment) env.push_back(name + "=" + value);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    cannotRun = "cannot run " + (args.empty() ? std::string("(nothing)") : args[0]) + "\n";
    cannotBecome = "cannot become the user of " + (args.empty() ? std::string("(nothing)") : args[0]) +
                   " or enter its folder\n";
  }

  // Forks; the child has in, out and err as its standard streams. -1 when
  // the fork fails.
  pid_t Fork(int in, int out, int err) {
    if (argv.size() < 2) return -1;
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (ownGroup) ::setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);  // a thread of the test may block the stop signal
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if ((user && ::getuid() == 0 &&
         (::setgroups(0, nullptr) != 0 || ::setgid(user->second) != 0 || ::setuid(user->first) != 0)) ||
        (!folder.empty() && ::chdir(folder.c_str()) != 0)) {
      (void)!::write(2, cannotBecome.data(), cannotBecome.size());
      ::_exit(126);
    }
    ::execve(argv[0], argv.data(), envp.data());
    (void)!::write(2, cannotRun.data(), cannotRun.size());
    ::_exit(127);
  }

  std::vector<std::string> args, env;
  std::vector<char*> argv, envp;
  std::string folder, cannotRun, cannotBecome;
  std::optional<std::pair<uid_t, gid_t>> user;
  bool ownGroup;
};

std::string HowItEnded(int status) {
  if (WIFEXITED(status)) return "with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "by signal " + std::to_string(WTERMSIG(status));
  return "";
}

// Reads fd to its end into out (when given).
void Drain(int fd, std::string* out) {
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (out) out->append(buffer, size_t(n));
  }
}

bool Connects(int family, const sockaddr* address, socklen_t size) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, address, size) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool Program::Start(ProgramOptions options, std::string& error) {
  Stop();
  options_ = std::move(options);
  Launch launch(options_);
  const std::string out = options_.log.empty() ? "/dev/null" : options_.log;
  const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (options_.truncateLog ? O_TRUNC : 0), 0644);
  if (log < 0) {
    error = "cannot start " + Name() + ": " + out + ": " + std::strerror(errno);
    return false;
  }
  int input[2] = {-1, -1};
  if (options_.keepInputOpen ? ::pipe2(input, O_CLOEXEC) != 0
                             : (input[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0) {
    error = "cannot start " + Name() + ": " + std::strerror(errno);
    ::close(log);
    return false;
  }
  pid_ = launch.Fork(input[0], log, log);
  const int forkError = errno;
  ::close(log);
  ::close(input[0]);
  input_ = input[1];
  if (pid_ < 0) {
    error = "cannot start " + Name() + ": " + std::strerror(forkError);
    Stop();
    return false;
  }
  return true;
}

bool Program::Reaped(int* status) {
  if (pid_ <= 0) return true;
  int s = 0;
  if (::waitpid(pid_, &s, WNOHANG) != pid_) return false;
  if (status) *status = s;
  pid_ = -1;
  if (input_ >= 0) ::close(input_);
  input_ = -1;
  return true;
}

Program::Wait Program::WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit,
                                 std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (!Running() || Reaped(&status)) {
      error = Name() + " ended " + HowItEnded(status) + " before it answered";
      break;
    }
    if (ready()) return Wait::kReady;
    if (std::chrono::steady_clock::now() > deadline) {
      Stop();
      error = Name() + " did not answer within " +
              (limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s" : std::to_string(limit.count()) + " ms");
      const std::string tail = LogTail();
      error += tail.empty() ? "; its log is empty" : "; its log ends: " + tail;
      return Wait::kTimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string tail = LogTail();
  error += tail.empty() ? "; its log is empty" : "; its log ends: " + tail;
  return Wait::kEnded;
}

Program::Wait Program::WaitForPort(int port, std::chrono::milliseconds limit, std::string& error) {
  return WaitUntil([port] { return PortAnswers(port); }, limit, error);
}

Program::Wait Program::WaitForSocket(const std::string& path, std::chrono::milliseconds limit, std::string& error) {
  return WaitUntil([&path] { return SocketAnswers(path); }, limit, error);
}

void Program::Signal(int signal) {
  if (pid_ > 0) ::kill(options_.ownGroup ? -pid_ : pid_, signal);
}

void Program::Stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return;
  const pid_t pid = pid_;
  Signal(options_.stopSignal);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!Reaped(nullptr)) {
    if (std::chrono::steady_clock::now() > deadline) {
      Kill();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (options_.ownGroup) ::kill(-pid, SIGKILL);  // children still at work
}

void Program::Kill() {
  if (pid_ <= 0) return;
  Signal(SIGKILL);
  WaitForEnd();
}

int Program::WaitForEnd() {
  if (pid_ <= 0) return -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (input_ >= 0) ::close(input_);
  input_ = -1;
  return status;
}

std::string Program::LogTail(size_t bytes) const {
  if (options_.log.empty()) return "";
  std::ifstream in(options_.log, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  return text.substr(text.size() > bytes ? text.size() - bytes : 0);
}

std::string Program::Name() const {
  if (options_.argv.empty()) return "(nothing)";
  const std::string& path = options_.argv[0];
  return path.substr(path.rfind('/') + 1);
}

int RunProgram(const ProgramOptions& options, std::string* out, std::string* err) {
  Launch launch(options);
  const bool merged = out && out == err;
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  bool ok = null >= 0 && (!out || ::pipe2(outPipe, O_CLOEXEC) == 0) && (!err || merged || ::pipe2(errPipe, O_CLOEXEC) == 0);
  const pid_t pid = ok ? launch.Fork(null, out ? outPipe[1] : null, merged ? outPipe[1] : err ? errPipe[1] : null) : -1;
  for (int fd : {null, outPipe[1], errPipe[1]})
    if (fd >= 0) ::close(fd);
  std::thread errReader;
  if (errPipe[0] >= 0) errReader = std::thread([&] { Drain(errPipe[0], err); });
  if (outPipe[0] >= 0) Drain(outPipe[0], out);
  if (errReader.joinable()) errReader.join();
  for (int fd : {outPipe[0], errPipe[0]})
    if (fd >= 0) ::close(fd);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgram(const std::vector<std::string>& argv, std::string* out, std::string* err) {
  ProgramOptions options;
  options.argv = argv;
  return RunProgram(options, out, err);
}

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

bool PortAnswers(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return Connects(AF_INET, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

bool SocketAnswers(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return Connects(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

}  // namespace pelmora::testing
