// One DICOM association with a PACS: storing objects (C-STORE) and asking
// whether it holds them (C-FIND at the image level), over plain TCP or TLS.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmora::exchange {

struct TlsSettings {
  bool enabled = false;
  std::string caFile;    // certificates the PACS's certificate must chain to (PEM)
  std::string certFile;  // our certificate and key (PEM), when the PACS asks for one
  std::string keyFile;
};

struct PacsAddress {
  std::string host;
  int port = 104;
  std::string calledAet;
  std::string callingAet = "PELMORA";
  TlsSettings tls;
  int timeoutSeconds = 30;  // connecting, association and each answer
};

// "CALLED@host:port": the destination as the journal keys it.
std::string DestinationKey(const PacsAddress& address);

// What one network step came to.
struct NetResult {
  enum Kind {
    kOk,
    kTransient,  // worth trying again later: refused, reset, timeout, busy, rejected for now
    kRefused,    // the PACS refused this object for good (statusCode holds its DICOM status)
    kFatal,      // no object can be sent: rejected for good, no usable context, TLS set-up
  };
  Kind kind = kOk;
  std::string reason;
  int statusCode = -1;  // DICOM status of a C-STORE answer; -1 when none came
  bool ok() const { return kind == kOk; }
};

// What the object to store says about itself.
struct StoredObject {
  std::string sopClassUid, sopInstanceUid, studyInstanceUid, seriesInstanceUid;
};

// Whether a C-STORE status counts as stored (success or a warning), one to
// try again later (out of resources), or a refusal.
NetResult::Kind ClassifyStoreStatus(uint16_t status);

// A text for a C-STORE status: "0xA900 (data set does not match SOP class)".
std::string StoreStatusText(uint16_t status);

// Call once, before any thread opens an association: the process must not
// die of a write to a connection the peer has closed (SIGPIPE is ignored),
// and DCMTK is asked to send small messages at once (TCP_NODELAY, through
// its environment variable, unless it is set already).
void PrepareProcessForNetwork();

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
  NetResult Open();
  bool IsOpen() const;
  // Releases the association; harmless when none is open.
  void Close();

  // Sends a DICOM file (meta header and data set) held in memory.
  NetResult Store(const std::vector<uint8_t>& file, StoredObject* object = nullptr);
  // Asks whether the PACS holds the instance; found tells the answer.
  NetResult Find(const StoredObject& object, bool& found);
  // The same for several instances with one query (a list of SOP Instance
  // UIDs); those it does not report are asked for one by one, for a PACS
  // that does not match lists. found gets one answer per object.
  NetResult FindAll(const std::vector<StoredObject>& objects, std::vector<bool>& found);
  // C-ECHO.
  NetResult Echo();

 private:
  struct State;
  NetResult Failed(NetResult result);
  // One C-FIND at the image level; calls back with each SOP Instance UID found.
  NetResult Query(const std::string& study, const std::string& series, const std::string& instances,
                  std::vector<std::string>& uids);  // drops the association after a network failure
  PacsAddress address_;
  std::unique_ptr<State> state_;
};

}  // namespace pelmora::exchange
