// SPDX-License-Identifier: Apache-2.0
// DCMTK's own SCPs as the PACS of a test: storescp (store only, and with its
// defaults only uncompressed transfer syntaxes) and dcmqrscp (store and
// C-FIND, with a configuration file written here, taking RLE Lossless too). Started on a free port
// with a folder of their own, stopped by their owner.
#pragma once
#include <string>
#include <vector>

#include "tests/send/program.h"

namespace pelmora::testing {

class DcmtkServer {
 public:
  enum class Kind { kStoreScp, kQueryRetrieveScp };
  static constexpr const char* kAet = "DCMTKSCP";

  DcmtkServer(Kind kind, std::string folder);
  DcmtkServer(const DcmtkServer&) = delete;
  DcmtkServer& operator=(const DcmtkServer&) = delete;

  // Starts it on a free port and waits until the port answers; false with
  // the reason and the log's end on failure.
  bool Start(std::string& error);
  void Stop();  // SIGTERM to the server and its children, and waits; SIGKILL after 10 s
  int Port() const { return port_; }

  // How many C-STORE requests it was sent (from its log).
  size_t StoreRequests() const;
  // The files it keeps, and the SOP Instance UID of each.
  std::vector<std::string> Files() const;
  std::vector<std::string> HeldInstances() const;

 private:
  Kind kind_;
  std::string folder_;
  Program server_;  // stopped with the object
  int port_ = 0;
};

}  // namespace pelmora::testing
