#include "send/pacs_settings.h"

#include <QSettings>

namespace pacsui {
namespace {

const QString kGroup = QStringLiteral("pacs");
const QString kHost = QStringLiteral("host"), kPort = QStringLiteral("port"),
              kCalled = QStringLiteral("called AE title"), kCalling = QStringLiteral("calling AE title"),
              kKind = QStringLiteral("kind");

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

PacsSettings ReadPacsSettings(QSettings& store) {
  PacsSettings v;
  store.beginGroup(kGroup);
  v.host = store.value(kHost, v.host).toString();
  bool ok = false;
  const int port = store.value(kPort, v.port).toInt(&ok);
  if (ok && port >= 1 && port <= 65535) v.port = port;
  v.calledAet = store.value(kCalled, v.calledAet).toString();
  v.callingAet = store.value(kCalling, v.callingAet).toString();
  const QString kind = store.value(kKind, v.kind).toString();
  if (kind == QLatin1String("image") || kind == QLatin1String("pdf")) v.kind = kind;
  store.endGroup();
  return v;
}

void WritePacsSettings(QSettings& store, const PacsSettings& v) {
  store.beginGroup(kGroup);
  store.setValue(kHost, v.host);
  store.setValue(kPort, v.port);
  store.setValue(kCalled, v.calledAet);
  store.setValue(kCalling, v.callingAet);
  store.setValue(kKind, v.kind);
  store.endGroup();
  store.sync();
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
