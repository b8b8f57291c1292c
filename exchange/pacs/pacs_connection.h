// SPDX-License-Identifier: Apache-2.0
// One DICOM association with a PACS: storing objects (C-STORE) and asking
// whether it holds them (C-FIND at the image level), over plain TCP or TLS.
// Every step returns a Status whose kind tells who it belongs to (see
// send_destination.h): kUnavailable and kRefused the PACS, kFailed and
// kInvalidData the object of a C-STORE, kInterrupted a Cancel().
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "exchange/pacs/object_identity.h"
#include "exchange/pacs/send_rules.h"

namespace pelmora::exchange {

struct TlsSettings {
  bool enabled = false;
  std::string caFile;    // certificates the PACS's certificate must chain to (PEM)
  std::string certFile;  // our certificate and key (PEM), when the PACS asks for one
  std::string keyFile;
  std::string serverName;  // the name the PACS's certificate must hold; empty: the host
};

struct PacsAddress {
  std::string host;
  int port = 104;
  std::string calledAet;
  std::string callingAet = kDefaultCallingAet;
  TlsSettings tls;
  int timeoutSeconds = kDefaultTimeoutSeconds;  // connecting, association and each answer
  // Where we take the PACS's Storage Commitment answers (the port it knows
  // for our AE title); 0: none, verification by commitment cannot be used.
  int commitPort = 0;
};

// "CALLED@host:port": the destination as the journal keys it.
std::string DestinationKey(const PacsAddress& address);

// Whether a C-STORE status counts as stored (success or a warning: kOk), as
// the PACS out of resources for now (kUnavailable), or as a refusal of the
// object (kFailed).
StatusKind ClassifyStoreStatus(uint16_t status);

// A text for a C-STORE status: "0xA900 (data set does not match SOP class)".
std::string StoreStatusText(uint16_t status);

// Call once, before any thread opens an association: the process must not
// die of a write to a connection the peer has closed (SIGPIPE is ignored),
// and DCMTK is asked to send small messages at once (TCP_NODELAY, through
// its environment variable, unless it is set already).
void PrepareProcessForNetwork();

// The most answers a query for count instances may need, and the longest it
// may take in all: a PACS that streams answers without end is cut off.
size_t QueryAnswerLimit(size_t count);
int QueryTimeLimitSeconds(int timeoutSeconds);

// DCMTK's own log levels, least first; its log goes to standard error.
inline constexpr const char* kNetworkLogLevels[] = {"fatal", "error", "warn", "info", "debug", "trace"};

// Sets the level of DCMTK's log (one of kNetworkLogLevels; others are
// ignored). Without a call it is "fatal": our own messages name what failed.
// Call it before the first association, as PrepareProcessForNetwork.
void SetNetworkLogLevel(const std::string& level);

class PacsConnection {
 public:
  explicit PacsConnection(PacsAddress address);
  ~PacsConnection();
  PacsConnection(const PacsConnection&) = delete;
  PacsConnection& operator=(const PacsConnection&) = delete;

  // Opens the association (once; again after Close or a failure).
  Status Open();
  bool IsOpen() const;
  // Releases the association; harmless when none is open.
  void Close();

  // Sends a DICOM file (meta header and data set) held in memory.
  // dicomStatus: the status of the PACS's answer, -1 when none came.
  Status Store(const std::vector<uint8_t>& file, int& dicomStatus);
  // Whether the PACS holds each instance, with one query (a list of SOP
  // Instance UIDs); those it does not report are asked for one by one, for a
  // PACS that does not match lists. found gets one answer per object.
  // oneQuery: only the list query; those it does not report count as not found.
  Status FindAll(const std::vector<const ObjectIdentity*>& objects, std::vector<bool>& found, bool oneQuery = false);

  // Asks the PACS to commit to keeping the objects (Storage Commitment Push
  // Model, N-ACTION) under transaction; its answer comes later, on an
  // association it opens to us (see CommitListener).
  Status RequestCommitment(const std::vector<const ObjectIdentity*>& objects, const std::string& transaction);

  // From any thread: the step in progress ends at once (its socket is shut
  // down) and later ones fail with kInterrupted.
  void Cancel();

 private:
  struct State;
  Status Failed(Status status);  // drops the association, returns status
  Status Query(const std::string& study, const std::string& series, const std::string& instances, size_t asked,
               std::vector<std::string>& uids);
  PacsAddress address_;
  std::unique_ptr<State> state_;
};

}  // namespace pelmora::exchange
