// SPDX-License-Identifier: Apache-2.0
// A PostgreSQL cluster of a test's own: made with initdb in a temporary
// folder and run in the foreground, listening on a Unix socket in that folder only
// (no TCP), trusting local connections. PostgreSQL refuses to run as root,
// so a root test runs it as an unprivileged user ("nobody") that is made
// the owner of the folder.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/send/program.h"

namespace pelmora::testing {

class PostgresCluster {
 public:
  explicit PostgresCluster(std::string folder);
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // Makes the cluster, starts it and waits until it takes connections.
  // False with the reason on failure; unavailable is set when this machine
  // cannot run it at all (no PostgreSQL, no unprivileged user), which a test
  // reports as a skip.
  bool Start(std::string& error, bool& unavailable);
  void Stop();

  const std::string& SocketFolder() const { return socketFolder_; }
  int Port() const { return 5432; }  // names the socket file only
  const std::string& User() const { return user_; }

 private:
  // argv run as the cluster's user, in its folder.
  ProgramOptions AsOwner(std::vector<std::string> argv) const;
  std::string folder_, socketFolder_, bin_, user_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  Program server_;  // stopped with the object
};

}  // namespace pelmora::testing
