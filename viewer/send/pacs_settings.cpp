#include "send/pacs_settings.h"

namespace pacsui {
namespace {

// An AE title is at most 16 characters of the default repertoire: printable
// ASCII without the backslash, which separates values in DICOM.
QString CheckAet(const QString& aet, const char* which) {
  const QString name = QString::fromLatin1(which);
  if (aet.trimmed().isEmpty()) return QStringLiteral("The %1 AE title is empty.").arg(name);
  if (aet.size() > 16) return QStringLiteral("The %1 AE title has more than 16 characters.").arg(name);
  for (const QChar c : aet)
    if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'\\')
      return QStringLiteral("The %1 AE title may hold only printable ASCII characters, no backslash.").arg(name);
  return {};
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
  if (kind == QLatin1String("image") || kind == QLatin1String("pdf")) v.kind = kind;
  return v;
}

void WritePacsSettings(settings::Store& store, const PacsSettings& v) {
  store.Write(settings::kPacsHost, v.host);
  store.Write(settings::kPacsPort, v.port);
  store.Write(settings::kPacsCalledAet, v.calledAet);
  store.Write(settings::kPacsCallingAet, v.callingAet);
  store.Write(settings::kPacsKind, v.kind);
}

PacsField CheckPacsSettings(const PacsSettings& v, QString* problem) {
  const auto fail = [problem](PacsField field, const QString& text) {
    if (problem) *problem = text;
    return field;
  };
  if (v.host.trimmed().isEmpty()) return fail(PacsField::Host, QStringLiteral("The PACS's host is empty."));
  if (v.port < 1 || v.port > 65535) return fail(PacsField::Port, QStringLiteral("The port must be from 1 to 65535."));
  if (QString e = CheckAet(v.calledAet, "called"); !e.isEmpty()) return fail(PacsField::CalledAet, e);
  if (QString e = CheckAet(v.callingAet, "calling"); !e.isEmpty()) return fail(PacsField::CallingAet, e);
  if (v.kind != QLatin1String("image") && v.kind != QLatin1String("pdf"))
    return fail(PacsField::Kind, QStringLiteral("The kind must be image or pdf."));
  if (problem) problem->clear();
  return PacsField::None;
}

}  // namespace pacsui
