// SPDX-License-Identifier: Apache-2.0
// Whether a PACS answers on its port, found in a wait that another thread
// can end at once: DCMTK's own connect waits for its whole timeout whatever
// happens, so a stop during the connect to a host that never answers would
// wait that long.
#pragma once
#include <chrono>
#include <string>

#include "base/status.h"

namespace pelmora::exchange {

// Wakes the waits that watch it, from any thread; once woken it stays so.
class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void Wake();
  int Fd() const { return fd_; }  // readable once woken

 private:
  int fd_ = -1;
};

// Connects to host:port (its first IPv4 address, the one DCMTK connects
// to) and closes the connection again. kUnavailable with the reason ("cannot
// connect to H:P: ...") when the host is unknown, refuses, or does not
// answer within timeout; kInterrupted as soon as wake is woken, also before.
Status ConnectWithin(const std::string& host, int port, std::chrono::milliseconds timeout, const WakeSignal& wake);

}  // namespace pelmora::exchange
