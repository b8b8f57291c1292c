// SPDX-License-Identifier: Apache-2.0
// Where the answers of Storage Commitment arrive: a PACS reports what it
// commits to keeping (N-EVENT-REPORT) on an association that it opens to
// us, at the port it knows for our AE title. One listener serves every
// session of a destination; each request waits for its transaction.
#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "base/status.h"

namespace pelmora::exchange {

class CommitListener {
 public:
  CommitListener();
  ~CommitListener();  // stops the thread
  CommitListener(const CommitListener&) = delete;
  CommitListener& operator=(const CommitListener&) = delete;

  // Listens on port (all addresses) for associations called aet. Fails
  // (kRefused) when the port cannot be taken.
  Status Start(int port, const std::string& aet);

  // What the PACS answered for transaction uid: the SOP Instance UIDs it
  // commits to keeping. Waits until deadline; kUnavailable when no answer
  // came, kInterrupted after Cancel.
  Status Wait(const std::string& uid, std::chrono::steady_clock::time_point deadline,
              std::set<std::string>& committed);
  void Cancel();

 private:
  void Serve();
  struct Network;
  std::unique_ptr<Network> network_;
  std::string aet_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::map<std::string, std::set<std::string>> answers_;  // by transaction UID
  bool stop_ = false, cancelled_ = false;
  std::thread thread_;
};

}  // namespace pelmora::exchange
