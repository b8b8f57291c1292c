// SPDX-License-Identifier: Apache-2.0
// A DICOMweb archive as a destination of the send: objects stored by STOW-RS
// (a POST of multipart/related; type="application/dicom" to .../studies) and
// found again by QIDO-RS (.../studies/{study}/instances), over HTTP or HTTPS
// with libcurl. Credentials come from a file or the environment, never from
// a command line, and never go out over plain HTTP.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/status.h"

namespace pelmora::exchange {

struct DicomWebSettings {
  std::string url;     // the service's base, e.g. https://pacs.example.org/dicom-web
  std::string caFile;  // certificates the server's must chain to (PEM); empty: the system's
  // At most one of these: an "Authorization: Bearer" token, or "user:password".
  std::string bearerToken, basicCredentials;
  int timeoutSeconds = 30;  // connecting, and for the answer to each request after its last byte went out
};

// Where the credentials come from: a file (its first line) or, when no file
// is named, an environment variable. tokenFile / PELMORA_STOW_TOKEN hold a
// bearer token, basicFile / PELMORA_STOW_BASIC "user:password". Fails when
// a file cannot be read or is empty, or when both kinds are given.
Status ReadDicomWebCredentials(const std::string& tokenFile, const std::string& basicFile,
                               DicomWebSettings& settings);

// Whether the settings can be used: an http:// or https:// URL with a host,
// credentials only over https (plain HTTP would send them in the clear),
// a CA file only for https.
Status CheckDicomWebSettings(const DicomWebSettings& settings);

// The DICOM JSON answer of a STOW-RS request: the SOP Instance UIDs it
// stored, and those it did not, each with its Failure Reason (-1: none given).
struct StowAnswer {
  std::set<std::string> stored;
  std::vector<std::pair<std::string, int>> failed;
};
// Reads that answer (a JSON object, or an array of one); false when it is none.
bool ParseStowAnswer(const std::string& json, StowAnswer& answer);

// The SOP Instance UIDs (0008,0018) of a QIDO-RS answer (a JSON array); false
// when it is none.
bool ParseQidoInstances(const std::string& json, std::set<std::string>& uids);

// One connection's worth of requests (one libcurl handle; one thread).
class DicomWebClient {
 public:
  explicit DicomWebClient(DicomWebSettings settings);
  ~DicomWebClient();
  DicomWebClient(const DicomWebClient&) = delete;
  DicomWebClient& operator=(const DicomWebClient&) = delete;

  struct Object {
    const std::vector<uint8_t>* file = nullptr;  // a whole DICOM file
    std::string sopInstanceUid;
  };
  // What one stored object came to: ok, or refused by the archive with its
  // reason and code (the Failure Reason, else the HTTP status).
  struct Stored {
    Status status;
    int code = -1;
  };
  // Stores the objects with one request. The returned status is the
  // archive's as a whole (kUnavailable: cannot be reached now, busy, a
  // server error; kRefused: refused for good, e.g. credentials, a wrong
  // URL; kInterrupted); when it is ok, each object has its result.
  Status Store(const std::vector<Object>& objects, std::vector<Stored>& results);
  // The SOP Instance UIDs the archive holds in that study.
  Status FindInstances(const std::string& studyInstanceUid, std::set<std::string>& uids);
  // From any thread: the request under way ends soon with kInterrupted,
  // and so does every later one.
  void Cancel() { cancelled_.store(true); }

 private:
  struct Answer {
    long http = 0;
    std::string body;
  };
  Status Request(const std::string& url, const std::string* body, const std::string& contentType, Answer& answer);
  DicomWebSettings settings_;
  void* curl_ = nullptr;
  std::atomic<bool> cancelled_{false};
};

// "the archive at URL answered 503 (Service Unavailable)" and its kind.
Status HttpFailure(const std::string& url, long http, const std::string& body);

}  // namespace pelmora::exchange
