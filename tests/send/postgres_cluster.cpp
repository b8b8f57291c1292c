// SPDX-License-Identifier: Apache-2.0
#include "tests/send/postgres_cluster.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// The newest of Debian's PostgreSQL versions installed, e.g. /usr/lib/postgresql/15/bin.
std::string PostgresBin() {
  std::vector<std::pair<int, std::string>> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string bin = e.path().string() + "/bin";
    if (::access((bin + "/initdb").c_str(), X_OK) != 0 || ::access((bin + "/pg_ctl").c_str(), X_OK) != 0) continue;
    found.emplace_back(std::atoi(e.path().filename().c_str()), bin);
  }
  if (found.empty()) return "";
  return std::max_element(found.begin(), found.end())->second;
}

void Drain(int fd, std::string* out) {
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (out) out->append(buffer, size_t(n));
  }
}

}  // namespace

PostgresCluster::PostgresCluster(std::string folder) : folder_(std::move(folder)) {}

PostgresCluster::~PostgresCluster() { Stop(); }

int PostgresCluster::RunAsOwner(const std::vector<std::string>& argv, std::string* output) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0))
      ::_exit(126);
    if (::chdir(folder_.c_str()) != 0) ::_exit(126);
    ::setenv("LC_ALL", "C", 1);
    ::setenv("HOME", folder_.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  Drain(out[0], output);
  ::close(out[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PostgresCluster::Start(std::string& error, bool& unavailable) {
  unavailable = false;
  if (running_) return true;
  bin_ = PostgresBin();
  if (bin_.empty()) {
    unavailable = true;
    error = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)";
    return false;
  }
  uid_ = ::getuid();
  gid_ = ::getgid();
  if (uid_ == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0) {
      unavailable = true;
      error = "running as root, and there is no unprivileged user \"nobody\" to run PostgreSQL as";
      return false;
    }
    uid_ = nobody->pw_uid;
    gid_ = nobody->pw_gid;
  }
  const passwd* owner = ::getpwuid(uid_);
  user_ = owner ? owner->pw_name : std::to_string(uid_);
  socketFolder_ = folder_ + "/socket";
  fs::create_directories(socketFolder_);
  // The owner must reach the folder from the root down: a temporary folder
  // under a private parent cannot serve.
  for (const std::string& path : {folder_, socketFolder_})
    if (::chown(path.c_str(), uid_, gid_) != 0) {
      error = "cannot give " + path + " to " + user_;
      return false;
    }
  ::chmod(socketFolder_.c_str(), 0755);
  std::string output;
  if (RunAsOwner({bin_ + "/initdb", "-D", folder_ + "/data", "--auth=trust", "-E", "UTF8", "--no-sync", "-U", user_},
                 &output) != 0) {
    if (::getuid() == 0 && output.empty()) unavailable = true;  // the user cannot reach the folder or run it
    error = "initdb failed: " + output;
    return false;
  }
  output.clear();
  const std::string options = "-c listen_addresses='' -c unix_socket_directories='" + socketFolder_ +
                              "' -c fsync=off -c full_page_writes=off -p " + std::to_string(Port());
  if (RunAsOwner({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-l", folder_ + "/postgres.log", "-w", "-t", "60", "-o",
                  options, "start"},
                 &output) != 0) {
    error = "pg_ctl start failed: " + output;
    return false;
  }
  running_ = true;
  return true;
}

void PostgresCluster::Stop() {
  if (!running_) return;
  RunAsOwner({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"}, nullptr);
  running_ = false;
}

}  // namespace pelmora::testing
