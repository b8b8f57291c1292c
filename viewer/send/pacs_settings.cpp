// SPDX-License-Identifier: Apache-2.0
#include "send/pacs_settings.h"

#include <QCoreApplication>
#include <QFile>

#include "exchange/pacs/send_rules.h"
#include "exchange/pacs/tls_check.h"

namespace pacsui {
namespace {

// The rule of pelmora-send, in the dialog's words.
QString CheckAet(const QString& aet, const char* which) {
  const std::string problem = pelmora::exchange::AeTitleProblem(aet.toStdString());
  if (problem.empty()) return {};
  return QCoreApplication::translate("pacs_settings", "The %1 AE title %2.").arg(QLatin1String(which), QString::fromStdString(problem));
}

bool KnownVerify(const QString& verify) {
  pelmora::exchange::VerifyMode mode;
  return pelmora::exchange::ParseVerifyMode(verify.toStdString(), mode);
}

bool KnownKind(const QString& kind) {
  pelmora::exchange::DicomKind k;
  return pelmora::exchange::ParseDicomKind(kind.toStdString(), k);
}

}  // namespace

PacsSettings ReadPacsSettings(const settings::Store& store) {
  PacsSettings v;
  v.host = store.Read(settings::kPacsHost);
  const int port = store.Read(settings::kPacsPort);
  if (port >= 1 && port <= 65535) v.port = port;
  v.calledAet = store.Read(settings::kPacsCalledAet);
  v.callingAet = store.Read(settings::kPacsCallingAet);
  const QString kind = store.Read(settings::kPacsKind);
  if (KnownKind(kind)) v.kind = kind;
  const QString colour = store.Read(settings::kPacsColour);
  if (colour == QLatin1String("rgb") || colour == QLatin1String("palette")) v.colour = colour;
  v.tls = store.Read(settings::kPacsTls) == 1;
  v.caFile = store.Read(settings::kPacsCaFile);
  v.certFile = store.Read(settings::kPacsCertFile);
  v.keyFile = store.Read(settings::kPacsKeyFile);
  v.tlsServerName = store.Read(settings::kPacsTlsServerName);
  const QString verify = store.Read(settings::kPacsVerify);
  if (KnownVerify(verify)) v.verify = verify;
  const int commitPort = store.Read(settings::kPacsCommitPort);
  if (commitPort >= 1 && commitPort <= 65535) v.commitPort = commitPort;
  return v;
}

void WritePacsSettings(settings::Store& store, const PacsSettings& v) {
  store.Write(settings::kPacsHost, v.host);
  store.Write(settings::kPacsPort, v.port);
  store.Write(settings::kPacsCalledAet, v.calledAet);
  store.Write(settings::kPacsCallingAet, v.callingAet);
  store.Write(settings::kPacsKind, v.kind);
  store.Write(settings::kPacsColour, v.colour);
  store.Write(settings::kPacsTls, v.tls ? 1 : 0);
  store.Write(settings::kPacsCaFile, v.caFile);
  store.Write(settings::kPacsCertFile, v.certFile);
  store.Write(settings::kPacsKeyFile, v.keyFile);
  store.Write(settings::kPacsTlsServerName, v.tlsServerName);
  store.Write(settings::kPacsVerify, v.verify);
  store.Write(settings::kPacsCommitPort, v.commitPort);
}

pelmora::exchange::TlsSettings TlsOf(const PacsSettings& v) {
  return {v.tls, QFile::encodeName(v.caFile).toStdString(), QFile::encodeName(v.certFile).toStdString(),
          QFile::encodeName(v.keyFile).toStdString(), v.tlsServerName.trimmed().toStdString()};
}

pelmora::exchange::VerifyMode VerifyOf(const PacsSettings& v) {
  pelmora::exchange::VerifyMode mode = pelmora::exchange::VerifyMode::kFind;
  pelmora::exchange::ParseVerifyMode(v.verify.toStdString(), mode);
  return mode;
}

PacsField CheckPacsSettings(const PacsSettings& v, QString* problem) {
  const auto fail = [problem](PacsField field, const QString& text) {
    if (problem) *problem = text;
    return field;
  };
  if (v.host.trimmed().isEmpty()) return fail(PacsField::Host, QCoreApplication::translate("pacs_settings", "The PACS's host is empty."));
  if (v.port < 1 || v.port > 65535) return fail(PacsField::Port, QCoreApplication::translate("pacs_settings", "The port must be from 1 to 65535."));
  if (QString e = CheckAet(v.calledAet, "called"); !e.isEmpty()) return fail(PacsField::CalledAet, e);
  if (QString e = CheckAet(v.callingAet, "calling"); !e.isEmpty()) return fail(PacsField::CallingAet, e);
  if (!KnownKind(v.kind))
    return fail(PacsField::Kind, QCoreApplication::translate("pacs_settings", "The kind must be image or pdf."));
  if (!KnownVerify(v.verify))
    return fail(PacsField::Verify, QCoreApplication::translate("pacs_settings", "The verification must be find, commit or none."));
  if (VerifyOf(v) == pelmora::exchange::VerifyMode::kCommit && (v.commitPort < 1 || v.commitPort > 65535))
    return fail(PacsField::CommitPort, QCoreApplication::translate("pacs_settings", "Storage Commitment needs the port where the PACS sends its answers (1 to 65535)."));
  using pelmora::exchange::TlsFile;
  if (const pelmora::exchange::TlsProblem tls = pelmora::exchange::CheckTlsSettings(TlsOf(v)); !tls.ok()) {
    // The message names the path in the local encoding; shown as the user typed it.
    QString text = QFile::decodeName(tls.message.c_str());
    text[0] = text[0].toUpper();
    const PacsField field = tls.file == TlsFile::kCa     ? PacsField::CaFile
                            : tls.file == TlsFile::kCert ? PacsField::CertFile
                                                         : PacsField::KeyFile;
    return fail(field, text + QLatin1Char('.'));
  }
  if (problem) problem->clear();
  return PacsField::None;
}

}  // namespace pacsui
