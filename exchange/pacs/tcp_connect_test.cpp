// SPDX-License-Identifier: Apache-2.0
// The connect wait on its own: a port that listens, one that refuses, and a
// wait woken before it starts. (A host that never answers, and a stop
// during that wait, are in the send job's tests, which have a port whose
// SYNs are dropped.)
#include "exchange/pacs/tcp_connect.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelmora::exchange {
namespace {

using namespace std::chrono_literals;

// A socket bound to a free port of 127.0.0.1, listening or not.
struct LoopbackSocket {
  explicit LoopbackSocket(bool listen) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0 && (!listen || ::listen(fd, 4) == 0))
      port = ntohs(address.sin_port);
  }
  ~LoopbackSocket() { ::close(fd); }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port = 0;
};

TEST(ConnectWithin, AnswersRefusalsAndAWakeBeforeTheStart) {
  LoopbackSocket listening(true), closed(false);  // bound, not listening: refused
  ASSERT_GT(listening.port, 0);
  ASSERT_GT(closed.port, 0);
  WakeSignal idle, woken;
  woken.Wake();
  struct Case {
    const char* what;
    int port;
    const WakeSignal& wake;
    StatusKind kind;
    std::string reason;
  } const cases[] = {
      {"listens", listening.port, idle, StatusKind::kOk, ""},
      {"refuses", closed.port, idle, StatusKind::kUnavailable,
       "cannot connect to 127.0.0.1:" + std::to_string(closed.port) + ": Connection refused"},
      {"not a port", 70000, idle, StatusKind::kUnavailable, "cannot connect to 127.0.0.1:70000: not a port"},
      {"woken before", listening.port, woken, StatusKind::kInterrupted, "interrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Status s = ConnectWithin("127.0.0.1", c.port, 10s, c.wake);
    EXPECT_EQ(s.kind(), c.kind) << s.reason();
    EXPECT_EQ(s.reason(), c.reason);
  }
  // A name resolves as DCMTK resolves it.
  EXPECT_TRUE(ConnectWithin("localhost", listening.port, 10s, idle).ok());
}

}  // namespace
}  // namespace pelmora::exchange
