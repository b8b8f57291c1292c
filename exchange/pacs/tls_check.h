// SPDX-License-Identifier: Apache-2.0
// Whether TLS settings can be used, before anything is sent: the rules of
// the command line and of the viewer's Send to PACS dialog in one place.
// Each front end words the rules in its own terms (options or fields);
// the reason a named file cannot be read comes worded from here.
#pragma once
#include <string>

#include "exchange/pacs/pacs_connection.h"

namespace pelmora::exchange {

enum class TlsFile { kCa, kCert, kKey };

struct TlsProblem {
  enum Kind {
    kNone,
    kNoCaFile,        // TLS is on but no CA certificates are named
    kCertWithoutKey,  // only one of our certificate and key (file: the one missing)
    kUnreadable,      // file cannot be read or holds no PEM text
  };
  Kind kind = kNone;
  TlsFile file = TlsFile::kCa;  // the file the problem is about
  // Lower case, naming the file and why: "cannot read the CA certificates
  // file /etc/ca.pem: No such file or directory".
  std::string message;
  bool ok() const { return kind == kNone; }
};

// Nothing to check when TLS is off. Otherwise the CA file is needed, the
// certificate and the key go together, and then each named file, in that
// order, must be a regular file that can be read and holds PEM text.
// rulesOnly: the rules, without touching the files.
TlsProblem CheckTlsSettings(const TlsSettings& tls, bool rulesOnly = false);

}  // namespace pelmora::exchange
