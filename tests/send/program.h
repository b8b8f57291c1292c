// SPDX-License-Identifier: Apache-2.0
// The programs a test starts: a server it talks to (Orthanc, DCMTK's SCPs,
// PostgreSQL, openssl, socat), started with its argv, environment and log,
// waited for until it answers, and stopped and reaped by its owner; or a
// program run to its end with its output captured. Only 127.0.0.1 and Unix
// sockets are ever probed.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::testing {

struct ProgramOptions {
  std::vector<std::string> argv;  // argv[0] is the program's path: no search, no shell
  // name=value set in its environment (this process's, with these replaced or added).
  std::vector<std::pair<std::string, std::string>> environment;
  std::string log;              // its standard output and error, appended; /dev/null when empty
  bool truncateLog = false;     // the log starts empty
  bool ownGroup = false;        // a process group of its own: signals reach the children it forks
  bool keepInputOpen = false;   // standard input an open pipe that nothing writes (else /dev/null)
  std::string folder;           // its working folder; this process's when empty
  // Run as this user and group (when this process is root).
  std::optional<std::pair<uid_t, gid_t>> user;
  int stopSignal = SIGTERM;     // what Stop sends first
};

// A started program; stopped (and reaped) with the object.
class Program {
 public:
  enum class Wait { kReady, kEnded, kTimedOut };

  Program() = default;
  ~Program() { Stop(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Starts it (stopping any earlier one). False with the reason when it
  // could not be started; a program that cannot be run ends at once with
  // status 127 and says why in its log.
  bool Start(ProgramOptions options, std::string& error);

  // Waits until ready() holds, the program ends, or limit passes. Other than
  // kReady, error says which (with how it ended) and ends with the log's
  // tail; a program that ended is reaped.
  Wait WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit, std::string& error);
  // Until 127.0.0.1:port, or the Unix stream socket at path, takes a connection.
  Wait WaitForPort(int port, std::chrono::milliseconds limit, std::string& error);
  Wait WaitForSocket(const std::string& path, std::chrono::milliseconds limit, std::string& error);

  // The stop signal, then SIGKILL when it has not ended within grace; reaped
  // either way, and with its own group, what is left of the group killed.
  void Stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
  void Kill();               // SIGKILL at once, as a crash would end it; reaped
  void Signal(int signal);   // to the program (its group with ownGroup)
  int WaitForEnd();          // reaps it; its wait status (-1 when none ran)

  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // The last bytes of its log.
  std::string LogTail(size_t bytes = 2000) const;

 private:
  bool Reaped(int* status);  // whether it has ended (then reaped)
  std::string Name() const;

  ProgramOptions options_;
  pid_t pid_ = -1;
  int input_ = -1;  // the write end of its standard input, with keepInputOpen
};

// Runs a program to its end; its exit status, -1 when it could not run or
// was killed by a signal. Standard output and error are captured when given
// (both into one string when out == err); else they go to /dev/null.
// options.log, ownGroup, keepInputOpen and stopSignal do not apply.
int RunProgram(const ProgramOptions& options, std::string* out = nullptr, std::string* err = nullptr);
int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr, std::string* err = nullptr);

// A TCP port on 127.0.0.1 that nothing listens on at the moment.
int FreePort();
// Whether something accepts a connection on 127.0.0.1:port.
bool PortAnswers(int port);
// Whether something accepts a connection on the Unix stream socket at path.
bool SocketAnswers(const std::string& path);

}  // namespace pelmora::testing
