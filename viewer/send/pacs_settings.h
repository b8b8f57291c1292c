// SPDX-License-Identifier: Apache-2.0
// Where Send to PACS sends: the PACS's address and AE titles, the kind of
// object, whether it goes over TLS with which certificates, and how the PACS
// is asked whether it holds what it took, kept in the settings group "pacs"
// between runs.
#pragma once
#include <QString>

#include "exchange/pacs/pacs_connection.h"
#include "exchange/pacs/send_destination.h"

#include "settings/settings_schema.h"
#include "settings/settings_store.h"

namespace pacsui {

struct PacsSettings {
  QString host = QString::fromLatin1(settings::kPacsHost.fallback);
  int port = settings::kPacsPort.fallback;
  QString calledAet = QString::fromLatin1(settings::kPacsCalledAet.fallback);
  QString callingAet = QString::fromLatin1(settings::kPacsCallingAet.fallback);
  QString kind = QString::fromLatin1(settings::kPacsKind.fallback);  // "image" (the page) or "pdf" (its PDF document)
  QString colour = QString::fromLatin1(settings::kPacsColour.fallback);  // "rgb" or "palette": the colour page's pixels
  // DICOM over TLS; the files are kept when it is off, and then unused.
  bool tls = settings::kPacsTls.fallback != 0;
  QString caFile;    // the certificates the PACS's certificate must chain to (PEM)
  QString certFile;  // our certificate and its private key (PEM), for a PACS that asks for one
  QString keyFile;
  QString tlsServerName;  // the name the PACS's certificate must hold; empty: the host
  // "find", "commit" or "none", as pelmora-send's --verify; with "commit"
  // the port where the PACS sends its answers (kept, and unused, otherwise).
  QString verify = QString::fromLatin1(settings::kPacsVerify.fallback);
  int commitPort = settings::kPacsCommitPort.fallback;
};

// The group's values; a missing or unusable value gives its default.
PacsSettings ReadPacsSettings(const settings::Store& store);
void WritePacsSettings(settings::Store& store, const PacsSettings& values);

// The TLS part as the send job takes it, the paths in the local encoding.
pelmora::exchange::TlsSettings TlsOf(const PacsSettings& values);
// The verification as the send job takes it (find for an unknown text).
pelmora::exchange::VerifyMode VerifyOf(const PacsSettings& values);

enum class PacsField { None, Host, Port, CalledAet, CallingAet, Kind, Verify, CommitPort, CaFile, CertFile, KeyFile };

// The first field that cannot be used (None when all can), and why: a host,
// a port from 1 to 65535, AE titles of 1 to 16 printable ASCII characters
// without backslash (not only spaces), a known kind, a known verification
// with a port from 1 to 65535 for "commit", and with TLS the rules
// pelmora-send follows (the CA file is needed, certificate and key go
// together, each file named can be read).
PacsField CheckPacsSettings(const PacsSettings& values, QString* problem = nullptr);

}  // namespace pacsui
