// SPDX-License-Identifier: Apache-2.0
#include "tests/send/postgres_cluster.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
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

// Whether the server says in its pid file that it takes connections (as
// pg_ctl reads it): its socket answers before its start-up is done.
bool SaysReady(const std::string& pidFile) {
  std::ifstream in(pidFile);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ready", 0) == 0) return true;
  return false;
}

}  // namespace

PostgresCluster::PostgresCluster(std::string folder) : folder_(std::move(folder)) {}

ProgramOptions PostgresCluster::AsOwner(std::vector<std::string> argv) const {
  ProgramOptions options;
  options.argv = std::move(argv);
  options.user = std::pair{uid_, gid_};
  options.folder = folder_;
  options.environment = {{"LC_ALL", "C"}, {"HOME", folder_}};
  return options;
}

bool PostgresCluster::Start(std::string& error, bool& unavailable) {
  unavailable = false;
  if (server_.Running()) return true;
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
  if (RunProgram(AsOwner({bin_ + "/initdb", "-D", folder_ + "/data", "--auth=trust", "-E", "UTF8", "--no-sync", "-U", user_}),
                 &output, &output) != 0) {
    // The user cannot reach the folder or run it.
    if (::getuid() == 0 && output.rfind("cannot become", 0) == 0) unavailable = true;
    error = "initdb failed: " + output;
    return false;
  }
  // In the foreground, no TCP; SIGINT (its fast shutdown) ends the sessions
  // still open.
  ProgramOptions options = AsOwner({bin_ + "/postgres", "-D", folder_ + "/data", "-c", "listen_addresses=", "-c",
                                    "unix_socket_directories=" + socketFolder_, "-c", "fsync=off", "-c",
                                    "full_page_writes=off", "-p", std::to_string(Port())});
  options.log = folder_ + "/postgres.log";
  options.stopSignal = SIGINT;
  if (!server_.Start(std::move(options), error)) return false;
  const std::string socket = socketFolder_ + "/.s.PGSQL." + std::to_string(Port());
  const std::string pidFile = folder_ + "/data/postmaster.pid";
  if (server_.WaitUntil([&] { return SocketAnswers(socket) && SaysReady(pidFile); }, std::chrono::seconds(60), error) !=
      Program::Wait::kReady)
    return false;
  return true;
}

void PostgresCluster::Stop() { server_.Stop(); }

}  // namespace pelmora::testing
