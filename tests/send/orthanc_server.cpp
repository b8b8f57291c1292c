// SPDX-License-Identifier: Apache-2.0
#include "tests/send/orthanc_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace pelmora::testing {
namespace {

constexpr const char* kOrthanc = "/usr/sbin/Orthanc";

}  // namespace

bool PortAnswers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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

// Reads fd to its end into out (when given).
void Drain(int fd, std::string* out) {
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (out) out->append(buffer, size_t(n));
  }
}

}  // namespace

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

int RunProgram(const std::vector<std::string>& argv, std::string* out, std::string* err) {
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return -1;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  std::thread errReader([&] { Drain(errPipe[0], err); });
  Drain(outPipe[0], out);
  errReader.join();
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
    const std::string log = ReadText(folder_ + "/orthanc.log");
    error += "; its log ends: " + log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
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
  const std::string logPath = folder_ + "/orthanc.log";

  // The environment is made before the fork: the child of a process with
  // threads may only call what is safe after it.
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : environment_) replaced |= entry.rfind(name + "=", 0) == 0;
    if (!replaced) environment.push_back(entry);
  }
  for (const auto& [name, value] : environment_) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ == 0) {
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
    ::execle(kOrthanc, kOrthanc, configPath.c_str(), static_cast<char*>(nullptr), envp.data());
    ::_exit(127);
  }
  if (pid_ < 0) {
    error = "cannot start " + std::string(kOrthanc);
    return LaunchResult::kFailed;
  }
  // A generous limit: a loaded machine may take many seconds to start it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    int status;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error = "Orthanc ended before it answered on ports " + std::to_string(dicomPort_) + " and " +
              std::to_string(httpPort_);
      return LaunchResult::kEnded;
    }
    std::string body;
    if (PortAnswers(dicomPort_) && Get("/system", body)) return LaunchResult::kReady;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  error = "Orthanc did not answer within 120 s";
  Stop();
  return LaunchResult::kFailed;
}

void OrthancServer::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void OrthancServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
}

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

std::vector<std::string> OrthancServer::Received() const {
  std::vector<std::string> uids;
  std::istringstream in(ReadText(folder_ + "/received.log"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) uids.push_back(line);
  return uids;
}

TlsProxy::~TlsProxy() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

bool TlsProxy::Start(const std::string& certificateAndKey, int target, std::string& error) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreePort();
    const std::string listen = "openssl-listen:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" +
                               certificateAndKey;
    const std::string forward = "tcp:127.0.0.1:" + std::to_string(target);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);  // its own group: the destructor reaches the connections it forks
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, 2);
      ::execl("/usr/bin/socat", "socat", listen.c_str(), forward.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ < 0) break;
    for (int wait = 0; wait < 500; ++wait) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      if (PortAnswers(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid_ > 0) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  error = "cannot start socat as an HTTPS proxy (Debian package socat)";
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
