// SPDX-License-Identifier: Apache-2.0
// The TLS layer of an association with a PACS: the profile, our certificate
// and key, the CA certificates the PACS's certificate must chain to, and the
// check that the certificate names the PACS (subject alternative names, DNS
// and IP, first; the common name only when there are none).
#pragma once
#include <memory>
#include <string>

#include "base/status.h"
#include "exchange/pacs/pacs_connection.h"

#include <functional>

class DcmTransportLayer;

namespace pelmora::exchange {

// What the name check and the PACS's alerts showed during a handshake, for
// the message when it failed.
struct TlsNameCheck {
  std::string expected;   // the name the certificate must hold
  std::string presented;  // the names the certificate holds, when they did not match
  bool mismatch = false;
  std::string peerAlert;  // the fatal alert the PACS ended the handshake with, if any
};

// The name a PACS's certificate must hold: tls.serverName, else the host.
std::string TlsServerName(const PacsAddress& address);

// "evil.example.org, 10.0.0.9": the DNS and IP names of a PEM certificate's
// subject alternative names, else its common name (for tests and messages).
std::string CertificateNames(const std::string& pemFile);

// A requestor's TLS layer for address; check (kept alive by the caller for
// as long as the layer is used) records a name that did not match and a
// fatal alert from the PACS, and onSocket is told the socket of each
// connection before its handshake.
// Fails (kRefused) with the file or the step that went wrong.
Status MakeTlsLayer(const PacsAddress& address, TlsNameCheck* check, std::function<void(int)> onSocket,
                    std::unique_ptr<DcmTransportLayer>& layer);

}  // namespace pelmora::exchange
