// SPDX-License-Identifier: Apache-2.0
// Where a send job sends: a destination (the DICOM network, or a web
// archive) that opens sessions, one per worker. The job keeps the journal,
// the batches, the retries and the summary; a destination only stores and
// verifies, and classifies what each step came to:
// - ok;
// - kUnavailable: the destination cannot be reached now (connect, reset,
//   timeout, an aborted association, out of resources): the job backs off
//   once for all workers and tries again;
// - kRefused: the destination refuses for good (a rejected association, a
//   TLS certificate, no query allowed): the job stops at once;
// - kInterrupted: Cancel() was called.
// A refusal of one object (a DICOM failure status, an object that cannot be
// read) is a per-object result, never a destination-level status.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "exchange/pacs/object_identity.h"

namespace pelmora::exchange {

// How the job makes sure the destination holds what it stored.
enum class VerifyMode {
  kFind,    // ask for each object (C-FIND, or a query of the web archive)
  kCommit,  // ask the destination to commit to keeping it (Storage Commitment)
  kNone,    // store only: counted as sent, not verified
};
// "find", "commit", "none"; false for any other text.
const char* VerifyModeName(VerifyMode mode);
bool ParseVerifyMode(const std::string& text, VerifyMode& mode);

struct OutgoingObject {
  const std::vector<uint8_t>* file = nullptr;  // a whole DICOM file (meta header and data set)
  const ObjectIdentity* identity = nullptr;
};

struct StoreResult {
  Status status;        // ok: stored; otherwise why this object was refused
  int statusCode = -1;  // the destination's own code of a refusal (DICOM status, HTTP status); -1: none
};

class DestinationSession {
 public:
  virtual ~DestinationSession() = default;
  // Opens the connection unless one is open (also after Close or a failure).
  virtual Status Open() = 0;
  // Ends the connection in order; harmless when none is open.
  virtual void Close() = 0;
  // Stores objects in order. results gets one entry per object handled;
  // a destination-level failure returns that status and leaves the objects
  // after results.size() untried.
  virtual Status Store(const std::vector<OutgoingObject>& objects, std::vector<StoreResult>& results) = 0;
  // Whether the destination holds each object (held: one per object), by
  // mode (never kNone).
  virtual Status Verify(const std::vector<const ObjectIdentity*>& objects, VerifyMode mode,
                        std::vector<bool>& held) = 0;
  // Which objects the destination holds already, asked before storing them,
  // as cheaply as it can: one object it cannot tell about counts as not
  // held (it is then stored, and verified after). By default Verify by kFind.
  virtual Status HeldAlready(const std::vector<const ObjectIdentity*>& objects, std::vector<bool>& held) {
    return Verify(objects, VerifyMode::kFind, held);
  }
  // From any thread: a step that waits on the network ends soon with
  // kInterrupted, and so does every later one.
  virtual void Cancel() = 0;
};

class SendDestination {
 public:
  virtual ~SendDestination() = default;
  // The destination as the journal keys it ("CALLED@host:port", a URL).
  virtual std::string Key() const = 0;
  // For messages: "the PACS at host:port".
  virtual std::string Name() const = 0;
  virtual std::unique_ptr<DestinationSession> NewSession() const = 0;
  // The most objects a batch may hold: one store step (one request for an
  // HTTP destination) and one verification.
  virtual size_t MaxBatch() const { return 16; }
};

}  // namespace pelmora::exchange
