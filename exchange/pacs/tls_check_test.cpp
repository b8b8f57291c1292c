// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/tls_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace pelmora::exchange {
namespace {

namespace fs = std::filesystem;

TEST(TlsCheck, RulesThenEachFileInTurn) {
  const testing::TempFolder temp("pelmora-tls-check");
  const fs::path& folder = temp.path();
  fs::create_directories(folder / "folder.pem");
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream(folder / name) << text;
    return (folder / name).string();
  };
  const std::string pem = write("ca.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
  const std::string key = write("own.key", "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n");
  const std::string empty = write("empty.pem", "");
  const std::string der = write("ca.der", std::string("\x30\x82\x01\x0a\x02\x01", 6));
  const std::string missing = (folder / "missing.pem").string();
  const std::string dir = (folder / "folder.pem").string();
  const std::string fifo = (folder / "fifo.pem").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // never opened for writing: a read that waited would hang
  const std::string huge = write("huge.pem", "");
  fs::resize_file(huge, 17u << 20);  // sparse: nothing is written

  using K = TlsProblem;
  struct Case {
    TlsSettings tls;
    bool rulesOnly;
    TlsProblem::Kind kind;
    TlsFile file;
    std::string message;  // found in the problem's message
  };
  const Case cases[] = {
      {{false, "", missing, ""}, false, K::kNone, TlsFile::kCa, ""},  // TLS off: the files are not used
      {{true, pem, "", ""}, false, K::kNone, TlsFile::kCa, ""},
      {{true, pem, pem, key}, false, K::kNone, TlsFile::kCa, ""},
      {{true, "", pem, key}, false, K::kNoCaFile, TlsFile::kCa, "TLS needs the CA certificates file"},
      {{true, pem, pem, ""}, false, K::kCertWithoutKey, TlsFile::kKey, "go together"},
      {{true, pem, "", key}, false, K::kCertWithoutKey, TlsFile::kCert, "go together"},
      {{true, missing, missing, missing}, true, K::kNone, TlsFile::kCa, ""},
      {{true, missing, pem, key}, false, K::kUnreadable, TlsFile::kCa,
       "cannot read the CA certificates file " + missing + ": " + std::strerror(ENOENT)},
      {{true, dir, "", ""}, false, K::kUnreadable, TlsFile::kCa, dir + ": " + std::strerror(EISDIR)},
      {{true, fifo, "", ""}, false, K::kUnreadable, TlsFile::kCa, fifo + ": not a regular file"},
      {{true, huge, "", ""}, false, K::kUnreadable, TlsFile::kCa, huge + ": too large (more than 16 MiB)"},
      {{true, pem, empty, key}, false, K::kUnreadable, TlsFile::kCert,
       "cannot read the certificate " + empty + ": the file is empty"},
      {{true, pem, pem, der}, false, K::kUnreadable, TlsFile::kKey,
       "cannot read the private key " + der + ": it holds no PEM text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tls.caFile + " | " + c.tls.certFile + " | " + c.tls.keyFile);
    const TlsProblem p = CheckTlsSettings(c.tls, c.rulesOnly);
    EXPECT_EQ(p.kind, c.kind) << p.message;
    EXPECT_EQ(p.ok(), c.kind == K::kNone);
    if (c.kind == K::kNone) continue;
    EXPECT_EQ(int(p.file), int(c.file));
    EXPECT_NE(p.message.find(c.message), std::string::npos) << p.message;
  }
}

}  // namespace
}  // namespace pelmora::exchange
