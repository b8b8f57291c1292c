// SPDX-License-Identifier: Apache-2.0
// The TLS handshake with a PACS that speaks only TLS 1.2 (OpenSSL's own
// server, on 127.0.0.1): a PACS that wants our certificate and gets none
// ends the handshake with an alert, and the failure names the missing
// certificate as the likely cause; a PACS whose certificate we refuse is not
// said to want one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "exchange/pacs/pacs_connection.h"
#include "support/temp_folder.h"
#include "tests/send/orthanc_server.h"

namespace pelmora::exchange {
namespace {

namespace fs = std::filesystem;

// `openssl s_server` on a free port, TLS 1.2 only; stopped with the object.
class Tls12Server {
 public:
  ~Tls12Server() { Stop(); }

  bool Start(const std::string& certs, bool requireClientCertificate, const std::string& log, std::string& error) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = testing::FreePort();
      std::vector<std::string> argv{"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_),
                                    "-tls1_2", "-cert", certs + "/server.pem", "-key", certs + "/server.key",
                                    "-CAfile", certs + "/ca.pem"};
      if (requireClientCertificate) argv.insert(argv.end(), {"-Verify", "1"});
      std::ofstream(log, std::ios::trunc).flush();  // before the fork: no ACCEPT of an earlier server
      // Its input, which it would send to the client, stays open and empty.
      int input[2];
      if (::pipe2(input, O_CLOEXEC) != 0) break;
      pid_ = ::fork();
      if (pid_ == 0) {
        ::dup2(input[0], 0);
        const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
        if (fd >= 0) {
          ::dup2(fd, 1);
          ::dup2(fd, 2);
        }
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
      }
      ::close(input[0]);
      input_ = input[1];
      if (pid_ < 0) break;
      // It says ACCEPT once it listens; it ends at once when the port was taken.
      for (int wait = 0; wait < 500; ++wait) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("ACCEPT") != std::string::npos) return true;
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      Stop();
    }
    error = "openssl s_server did not start (see " + log + ")";
    return false;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    ::close(input_);
    input_ = -1;
  }
  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int input_ = -1;  // the write end of its input
};

TEST(TlsHandshakeTest, APacsOnTls12ThatWantsOurCertificateIsNamedAsTheLikelyCause) {
  PrepareProcessForNetwork();
  testing::TempFolder temp("pelmora-tls12");
  const std::string certs = (temp.path() / "certs").string();
  const std::string other = (temp.path() / "other").string();
  fs::create_directories(certs);
  fs::create_directories(other);
  std::string error;
  ASSERT_TRUE(testing::MakeCertificates(certs, error)) << error;
  ASSERT_TRUE(testing::MakeCertificates(other, error)) << error;

  const std::string cause = "likely cause: the PACS wants a client certificate";
  struct Case {
    const char* what;
    std::string serverCerts;  // the server's certificate, key and the CA it takes clients from
    bool requireClientCertificate;
    const char* reason;  // in the failure's reason
    bool likelyCause;
  };
  const Case cases[] = {
      {"the PACS asks for our certificate", certs, true, "alert handshake failure", true},
      // We refuse the PACS's certificate (another CA): our own alert, not the PACS's.
      {"we refuse the PACS's certificate", other, false, "certificate verify failed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tls12Server server;
    ASSERT_TRUE(server.Start(c.serverCerts, c.requireClientCertificate, (temp.path() / "server.log").string(), error))
        << error;
    PacsAddress address;
    address.host = "127.0.0.1";
    address.port = server.Port();
    address.calledAet = "PACS";
    address.tls.enabled = true;
    address.tls.caFile = certs + "/ca.pem";
    address.timeoutSeconds = 10;
    PacsConnection connection(address);
    const Status opened = connection.Open();
    EXPECT_EQ(opened.kind(), StatusKind::kRefused) << opened.reason();
    EXPECT_NE(opened.reason().find(c.reason), std::string::npos) << opened.reason();
    EXPECT_EQ(opened.reason().find(cause) != std::string::npos, c.likelyCause) << opened.reason();
  }
}

}  // namespace
}  // namespace pelmora::exchange
