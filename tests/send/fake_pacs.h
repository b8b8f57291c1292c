// SPDX-License-Identifier: Apache-2.0
// A PACS that misbehaves, on 127.0.0.1 on a thread of the test: one that
// takes the connection and never answers, one that stores every object and
// answers every query with pending answers without end, or one whose
// connects never complete.
#pragma once
#include <atomic>
#include <thread>
#include <vector>

namespace pelmora::testing {

class FakePacs {
 public:
  enum class Kind {
    kSilent,       // accepts TCP connections, reads nothing, answers nothing
    kEndlessFind,  // a DICOM peer: C-STORE succeeds, C-FIND answers "pending" for ever
    // A port whose connects hang as a host that never answers would: its
    // listening socket's accept queue is full of connections it never
    // accepts, and the kernel drops every later SYN.
    kDroppingSyns,
  };
  static constexpr const char* kAet = "FAKE";

  explicit FakePacs(Kind kind);
  ~FakePacs();  // stops the thread
  FakePacs(const FakePacs&) = delete;
  FakePacs& operator=(const FakePacs&) = delete;

  int Port() const { return port_; }
  bool Ok() const { return port_ > 0; }
  // Pending answers sent so far.
  long Answers() const { return answers_.load(); }

 private:
  bool FillAcceptQueue();
  void Serve();
  void ServeDicom();
  const Kind kind_;
  int listener_ = -1, port_ = 0;
  std::vector<int> queued_;  // kDroppingSyns: the connections that fill the queue
  std::atomic<bool> stop_{false};
  std::atomic<long> answers_{0};
  std::thread thread_;
};

}  // namespace pelmora::testing
