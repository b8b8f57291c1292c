// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/tcp_connect.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pelmora::exchange {

WakeSignal::WakeSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void WakeSignal::Wake() {
  const uint64_t one = 1;
  (void)!::write(fd_, &one, sizeof one);
}

Status ConnectWithin(const std::string& host, int port, std::chrono::milliseconds timeout, const WakeSignal& wake) {
  const Status interrupted = Status::Error(StatusKind::kInterrupted, "interrupted");
  const auto fail = [&](const std::string& why) {
    return Status::Error(StatusKind::kUnavailable, "cannot connect to " + host + ":" + std::to_string(port) + ": " + why);
  };
  const auto woken = [&] {
    pollfd p{wake.Fd(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  };
  if (woken()) return interrupted;
  if (port <= 0 || port > 65535) return fail("not a port");

  addrinfo hint{};
  hint.ai_family = AF_INET;
  hint.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int e = ::getaddrinfo(host.c_str(), nullptr, &hint, &found); e != 0 || !found)
    return fail(std::string("unknown host (") + ::gai_strerror(e) + ")");
  sockaddr_in address;
  std::memcpy(&address, found->ai_addr, sizeof address);
  ::freeaddrinfo(found);
  address.sin_port = htons(uint16_t(port));

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::strerror(errno));
  const auto done = [fd](Status s) {
    ::close(fd);
    return s;
  };
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return done(Status::Ok());
  if (errno != EINPROGRESS) return done(fail(std::strerror(errno)));

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      const long ms = long(timeout.count());
      return done(fail("no answer within " + (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms")));
    }
    pollfd p[] = {{fd, POLLOUT, 0}, {wake.Fd(), POLLIN, 0}};
    const int n = ::poll(p, 2, int(std::min<long>(left.count(), 1 << 30)));
    if (n < 0 && errno != EINTR) return done(fail(std::strerror(errno)));
    if (n <= 0) continue;
    if (p[1].revents) return done(interrupted);
    if (!p[0].revents) continue;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    return done(error == 0 ? Status::Ok() : fail(std::strerror(error)));
  }
}

}  // namespace pelmora::exchange
