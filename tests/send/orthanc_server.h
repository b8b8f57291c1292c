// SPDX-License-Identifier: Apache-2.0
// A real PACS for tests and benchmarks: Debian's Orthanc, run in the
// foreground with a configuration of its own (free ports, storage in a given
// folder), reachable on 127.0.0.1 only from our calling AE title, started
// and stopped by its owner.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tests/send/program.h"

namespace pelmora::testing {

struct OrthancTls {
  std::string certificate, privateKey, trusted;  // PEM files; TLS is on when certificate is set
};

// Its REST API (and DICOMweb) only for this user (basic authentication), when set.
struct OrthancHttp {
  std::string user, password;
};

class OrthancServer {
 public:
  static constexpr const char* kAet = "ORTHANC";
  static constexpr const char* kCallingAet = "PELMORA";  // the only AE title it takes objects from

  // folder: where the configuration, the storage and the log go.
  explicit OrthancServer(std::string folder);
  ~OrthancServer();  // stops the server
  OrthancServer(const OrthancServer&) = delete;
  OrthancServer& operator=(const OrthancServer&) = delete;

  // Starts the server (on the ports of the last start, else on free ones)
  // and waits until both its ports answer. False with the reason and the
  // log's end on failure.
  bool Start(std::string& error, const OrthancTls& tls = {});
  void Kill();  // SIGKILL, as a crash or a power cut would end it
  void Stop();  // SIGTERM, and waits; SIGKILL after 20 s

  // From the next start, objects of this patient ID are dropped by the
  // server while it answers the C-STORE with success, as a PACS whose
  // filter discards them would.
  void DropPatient(std::string patientId) { droppedPatient_ = std::move(patientId); }
  // From the next start, queries (C-FIND) from our AE title are not allowed.
  void RefuseQueries() { refuseQueries_ = true; }
  // From the next start, the port at which the server reaches our AE title
  // (for Storage Commitment answers).
  void SetCallerPort(int port) { callerPort_ = port; }
  // From the next start, name=value in the server's environment
  // (TCP_NODELAY=1: DCMTK's sockets send at once).
  void SetEnvironment(std::string name, std::string value) { environment_.emplace_back(std::move(name), std::move(value)); }
  // From the next start: more members of the configuration's top object
  // (JSON text, e.g. "\"RleTransferSyntaxAccepted\": false"), and plugins
  // to load (paths of shared libraries).
  void AddConfiguration(std::string members) { extraConfiguration_ += ",\n  " + members; }
  void AddPlugin(std::string path) { plugins_.push_back(std::move(path)); }
  void ConfigureHttp(OrthancHttp http) { http_ = std::move(http); }
  // "http://127.0.0.1:PORT".
  std::string BaseUrl() const;

  bool Running() const { return server_.Running(); }
  int DicomPort() const { return dicomPort_; }
  int HttpPort() const { return httpPort_; }

  // GET on the REST API; false when the request fails.
  bool Get(const std::string& uri, std::string& body) const;
  // Deletes every patient the server holds (and with them everything).
  bool DeleteAll() const;
  // The SOP Instance UID of every object a C-STORE brought, in order,
  // duplicates included (written by a script the server runs).
  std::vector<std::string> Received() const;

 private:
  enum class LaunchResult { kReady, kEnded, kFailed };
  // Writes the configuration for the current ports, runs the server and
  // waits until it answers.
  LaunchResult Launch(std::string& error, const OrthancTls& tls);

  std::string folder_;
  std::string droppedPatient_;
  bool refuseQueries_ = false;
  int callerPort_ = 104;
  std::vector<std::pair<std::string, std::string>> environment_;
  std::string extraConfiguration_;
  std::vector<std::string> plugins_;
  OrthancHttp http_;
  Program server_;  // stopped with the object
  int dicomPort_ = 0, httpPort_ = 0;
};

// HTTPS in front of an HTTP port (Orthanc's own HTTPS fails with the
// OpenSSL of Debian 12): socat on a free port of 127.0.0.1 with a server
// certificate, forwarding each connection to 127.0.0.1:target.
class TlsProxy {
 public:
  // Stopped with the object.
  // certificateAndKey: one PEM file with both. False with the reason.
  bool Start(const std::string& certificateAndKey, int target, std::string& error);
  int Port() const { return port_; }

 private:
  Program proxy_;
  int port_ = 0;
};

// Makes a CA, a server certificate and a client certificate, all signed by
// the CA, in folder with openssl: ca.pem, server.pem, server.key,
// client.pem, client.key. The server's certificate has the subject
// alternative names given ("IP:127.0.0.1,DNS:localhost"; none when empty)
// and the common name given. False with the reason on failure.
bool MakeCertificates(const std::string& folder, std::string& error,
                      const std::string& serverNames = "IP:127.0.0.1", const std::string& serverCommonName = "127.0.0.1");

}  // namespace pelmora::testing
