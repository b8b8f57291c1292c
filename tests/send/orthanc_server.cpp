// SPDX-License-Identifier: Apache-2.0
#include "tests/send/orthanc_server.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pelmora::testing {
namespace {

constexpr const char* kOrthanc = "/usr/sbin/Orthanc";

// A file that cannot be opened reads as empty text, so Received gives an empty list before the
// first object arrives.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Also used for strings in the Lua script, where these two escapes mean the same. Only quotes and
// backslashes are escaped, so the text must hold no control characters.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string PluginList(const std::vector<std::string>& plugins) {
  std::string list;
  for (const std::string& p : plugins) list += (list.empty() ? "" : ", ") + JsonString(p);
  return list;
}

}  // namespace

OrthancServer::OrthancServer(std::string folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_ + "/storage");
}

OrthancServer::~OrthancServer() { Stop(); }

bool OrthancServer::Start(std::string& error, const OrthancTls& tls) {
  if (Running()) return true;
  // A port found free may be taken by another process before the server
  // binds it (tests run in parallel); the server then ends at once, and a
  // first start tries again on other ports. A restart keeps its ports,
  // which its clients know.
  const bool freshPorts = dicomPort_ == 0;
  for (int attempt = 0;; ++attempt) {
    if (freshPorts) {
      dicomPort_ = FreePort();
      do httpPort_ = FreePort();
      while (httpPort_ == dicomPort_);
    }
    switch (Launch(error, tls)) {
      case LaunchResult::kReady:
        return true;
      case LaunchResult::kEnded:
        if (freshPorts && attempt < 4) continue;
        break;
      case LaunchResult::kFailed:
        break;
    }
    return false;
  }
}

OrthancServer::LaunchResult OrthancServer::Launch(std::string& error, const OrthancTls& tls) {
  // Every C-STORE leaves its SOP Instance UID in received.log, duplicates
  // included, so that tests can tell how often an object was sent.
  const std::string script = folder_ + "/received.lua";
  std::ofstream(script) << "function ReceivedInstanceFilter(dicom, origin, info)\n"
                           "  local f = io.open(" << JsonString(folder_ + "/received.log") << ", 'a')\n"
                           "  f:write(dicom.SOPInstanceUID .. '\\n')\n"
                           "  f:close()\n"
                           << (droppedPatient_.empty() ? std::string("  return true\n")
                                                       : "  return dicom.PatientID ~= " + JsonString(droppedPatient_) + "\n")
                           << "end\n";
  std::ostringstream config;
  config << "{\n"
         << "  \"Name\": \"PelmoraTest\",\n"
         << "  \"StorageDirectory\": " << JsonString(folder_ + "/storage") << ",\n"
         << "  \"IndexDirectory\": " << JsonString(folder_ + "/storage") << ",\n"
         << "  \"HttpPort\": " << httpPort_ << ",\n"
         << "  \"RemoteAccessAllowed\": false,\n"
         << "  \"AuthenticationEnabled\": " << (http_.user.empty() ? "false" : "true") << ",\n"
         << "  \"DicomAet\": \"" << kAet << "\",\n"
         << "  \"DicomPort\": " << dicomPort_ << ",\n"
         << "  \"DicomCheckCalledAet\": true,\n"
         // Only our AE title from the loopback address may store or query.
         << "  \"DicomAlwaysAllowEcho\": false,\n"
         << "  \"DicomAlwaysAllowStore\": false,\n"
         << "  \"DicomAlwaysAllowFind\": false,\n"
         << "  \"DicomCheckModalityHost\": true,\n"
         << "  \"DicomModalities\": { \"sender\": { \"AET\": \"" << kCallingAet
         << "\", \"Host\": \"127.0.0.1\", \"Port\": " << callerPort_ << ", \"AllowFind\": " << (refuseQueries_ ? "false" : "true")
         << " } },\n"
         << "  \"DicomThreadsCount\": 8,\n"
         << "  \"LuaScripts\": [" << JsonString(script) << "],\n"
         << "  \"Plugins\": [" << PluginList(plugins_) << "],\n"
         << "  \"StorageCompression\": false";
  if (!http_.user.empty())
    config << ",\n  \"RegisteredUsers\": {" << JsonString(http_.user) << ": " << JsonString(http_.password) << "}";
  if (!tls.certificate.empty()) {
    config << ",\n  \"DicomTlsEnabled\": true,\n"
           << "  \"DicomTlsCertificate\": " << JsonString(tls.certificate) << ",\n"
           << "  \"DicomTlsPrivateKey\": " << JsonString(tls.privateKey) << ",\n"
           << "  \"DicomTlsTrustedCertificates\": " << JsonString(tls.trusted) << ",\n"
           << "  \"DicomTlsRemoteCertificateRequired\": true";
  }
  config << extraConfiguration_ << "\n}\n";
  const std::string configPath = folder_ + "/orthanc.json";
  std::ofstream(configPath) << config.str();
  ProgramOptions options;
  options.argv = {kOrthanc, configPath};
  options.environment = environment_;
  options.log = folder_ + "/orthanc.log";  // kept across restarts
  if (!server_.Start(std::move(options), error)) return LaunchResult::kFailed;
  // A generous limit: a loaded machine may take many seconds to start it.
  std::string body;
  switch (server_.WaitUntil([&] { return PortAnswers(dicomPort_) && Get("/system", body); }, std::chrono::seconds(120),
                            error)) {
    case Program::Wait::kReady:
      return LaunchResult::kReady;
    case Program::Wait::kEnded:
      return LaunchResult::kEnded;
    case Program::Wait::kTimedOut:
      break;
  }
  return LaunchResult::kFailed;
}

void OrthancServer::Kill() { server_.Kill(); }

void OrthancServer::Stop() { server_.Stop(std::chrono::seconds(20)); }

std::string OrthancServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(httpPort_);
}

bool OrthancServer::Get(const std::string& uri, std::string& body) const {
  body.clear();
  std::vector<std::string> argv{"/usr/bin/curl", "-sf", "--max-time", "20"};
  if (!http_.user.empty()) argv.insert(argv.end(), {"-u", http_.user + ":" + http_.password});
  argv.push_back(BaseUrl() + uri);
  return RunProgram(argv, &body) == 0;
}

bool OrthancServer::DeleteAll() const {
  std::string body;
  if (!Get("/patients", body)) return false;
  const std::string base = BaseUrl() + "/patients/";
  // The answer is a JSON list of quoted identifiers.
  for (size_t at = 0; (at = body.find('"', at)) != std::string::npos;) {
    const size_t end = body.find('"', at + 1);
    if (end == std::string::npos) return false;
    const std::string id = body.substr(at + 1, end - at - 1);
    if (RunProgram({"/usr/bin/curl", "-sf", "--max-time", "60", "-X", "DELETE", base + id}, nullptr) != 0)
      return false;
    at = end + 1;
  }
  return true;
}

// Gives the UIDs in the order they were logged, across restarts too, because the script appends to
// its file.
std::vector<std::string> OrthancServer::Received() const {
  std::vector<std::string> uids;
  std::istringstream in(ReadText(folder_ + "/received.log"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) uids.push_back(line);
  return uids;
}

bool TlsProxy::Start(const std::string& certificateAndKey, int target, std::string& error) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreePort();
    ProgramOptions options;
    options.argv = {"/usr/bin/socat",
                    "openssl-listen:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" +
                        certificateAndKey,
                    "tcp:127.0.0.1:" + std::to_string(target)};
    options.ownGroup = true;  // Stop reaches the connections it forks
    if (!proxy_.Start(std::move(options), error)) break;
    switch (proxy_.WaitForPort(port_, std::chrono::seconds(5), error)) {
      case Program::Wait::kReady:
        return true;
      case Program::Wait::kEnded:
        continue;  // the port was taken meanwhile
      case Program::Wait::kTimedOut:
        break;
    }
    break;
  }
  error = "cannot start socat as an HTTPS proxy (Debian package socat): " + error;
  return false;
}

bool MakeCertificates(const std::string& folder, std::string& error, const std::string& serverNames,
                      const std::string& serverCommonName) {
  const std::string openssl = "/usr/bin/openssl";
  const auto run = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv{openssl};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string err;
    if (RunProgram(argv, nullptr, &err) == 0) return true;
    error = "openssl " + args[0] + ": " + err;
    return false;
  };
  const std::string f = folder + "/";
  std::ofstream(f + "server.ext") << (serverNames.empty() ? "" : "subjectAltName=" + serverNames + "\n")
                                  << "basicConstraints=CA:FALSE\n";
  std::ofstream(f + "client.ext") << "basicConstraints=CA:FALSE\n";
  if (!run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Pelmora Test CA", "-keyout",
            f + "ca.key", "-out", f + "ca.pem"}))
    return false;
  for (const std::string name : {"server", "client"}) {
    if (!run({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + (name == "server" ? serverCommonName : name),
              "-keyout", f + name + ".key", "-out", f + name + ".csr"}))
      return false;
    if (!run({"x509", "-req", "-in", f + name + ".csr", "-CA", f + "ca.pem", "-CAkey", f + "ca.key",
              "-CAcreateserial", "-days", "2", "-extfile", f + name + ".ext", "-out", f + name + ".pem"}))
      return false;
  }
  return true;
}

}  // namespace pelmora::testing
