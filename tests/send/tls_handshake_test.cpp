// SPDX-License-Identifier: Apache-2.0
// The TLS handshake with a PACS that speaks only TLS 1.2 (OpenSSL's own
// server, on 127.0.0.1): a PACS that wants our certificate and gets none
// ends the handshake with an alert, and the failure names the missing
// certificate as the likely cause; a PACS whose certificate we refuse is not
// said to want one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "exchange/pacs/pacs_connection.h"
#include "support/temp_folder.h"
#include "tests/send/orthanc_server.h"
#include "tests/send/program.h"

namespace pelmora::exchange {
namespace {

namespace fs = std::filesystem;

// `openssl s_server` on a free port, TLS 1.2 only; stopped with the object.
class Tls12Server {
 public:
  bool Start(const std::string& certs, bool requireClientCertificate, const std::string& log, std::string& error) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = testing::FreePort();
      testing::ProgramOptions options;
      options.argv = {"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_), "-tls1_2",
                      "-cert", certs + "/server.pem", "-key", certs + "/server.key", "-CAfile", certs + "/ca.pem"};
      if (requireClientCertificate) options.argv.insert(options.argv.end(), {"-Verify", "1"});
      options.log = log;
      options.truncateLog = true;  // no ACCEPT of an earlier server
      options.keepInputOpen = true;  // its input, which it would send to the client, stays open and empty
      if (!server_.Start(std::move(options), error)) return false;
      // It says ACCEPT once it listens (a probe would be taken for a
      // client); it ends at once when the port was taken.
      switch (server_.WaitUntil([&] { return server_.LogTail().find("ACCEPT") != std::string::npos; },
                                std::chrono::seconds(10), error)) {
        case testing::Program::Wait::kReady:
          return true;
        case testing::Program::Wait::kEnded:
          continue;
        case testing::Program::Wait::kTimedOut:
          return false;
      }
    }
    return false;
  }
  int Port() const { return port_; }

 private:
  testing::Program server_;
  int port_ = 0;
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
