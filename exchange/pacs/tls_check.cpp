// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/tls_check.h"

#include <utility>
#include <vector>

#include "base/file_io.h"

namespace pelmora::exchange {
namespace {

TlsProblem Problem(TlsProblem::Kind kind, TlsFile file, std::string message) {
  TlsProblem p;
  p.kind = kind;
  p.file = file;
  p.message = std::move(message);
  return p;
}

// A bundle of every public authority is well below a megabyte.
constexpr uint64_t kMaxCertificateFileBytes = 16ull << 20;

// Read whole (a regular file only, never waiting on a FIFO), so that a file
// the TLS layer would fail on later is named now with the system's reason.
std::string UnreadableReason(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (const Status s = ReadRegularFile(path, kMaxCertificateFileBytes, bytes, "too large (more than 16 MiB)"); !s.ok())
    return s.reason();
  if (bytes.empty()) return "the file is empty";
  static constexpr char kPemStart[] = "-----BEGIN ";
  const std::string text(bytes.begin(), bytes.end());
  if (text.find(kPemStart) == std::string::npos) return "it holds no PEM text (-----BEGIN ...)";
  return {};
}

const char* TlsFileName(TlsFile file) {
  switch (file) {
    case TlsFile::kCa: return "CA certificates file";
    case TlsFile::kCert: return "certificate";
    case TlsFile::kKey: return "private key";
  }
  return "";
}

}  // namespace

TlsProblem CheckTlsSettings(const TlsSettings& tls, bool rulesOnly) {
  if (!tls.enabled) return {};
  if (tls.caFile.empty())
    return Problem(TlsProblem::kNoCaFile, TlsFile::kCa, "TLS needs the CA certificates file");
  if (tls.certFile.empty() != tls.keyFile.empty()) {
    return Problem(TlsProblem::kCertWithoutKey, tls.keyFile.empty() ? TlsFile::kKey : TlsFile::kCert,
                   "the certificate and the private key go together");
  }
  if (rulesOnly) return {};
  const std::pair<TlsFile, const std::string*> files[] = {
      {TlsFile::kCa, &tls.caFile}, {TlsFile::kCert, &tls.certFile}, {TlsFile::kKey, &tls.keyFile}};
  for (const auto& [file, path] : files) {
    if (path->empty()) continue;
    if (std::string reason = UnreadableReason(*path); !reason.empty())
      return Problem(TlsProblem::kUnreadable, file,
                     std::string("cannot read the ") + TlsFileName(file) + " " + *path + ": " + reason);
  }
  return {};
}

}  // namespace pelmora::exchange
