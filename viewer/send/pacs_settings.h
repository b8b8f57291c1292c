// Where Send to PACS sends: the PACS's address and AE titles and the kind of
// object, kept in the settings group "pacs" between runs.
#pragma once
#include <QString>

class QSettings;

namespace pacsui {

struct PacsSettings {
  QString host;
  int port = 104;
  QString calledAet;
  QString callingAet = QStringLiteral("PELMORA");
  QString kind = QStringLiteral("image");  // "image" (the page) or "pdf" (its PDF document)
};

// The group's values; a missing or unreadable key gives its default.
PacsSettings ReadPacsSettings(QSettings& store);
void WritePacsSettings(QSettings& store, const PacsSettings& values);

enum class PacsField { None, Host, Port, CalledAet, CallingAet, Kind };

// The first field that cannot be used (None when all can), and why: a host,
// a port from 1 to 65535, AE titles of 1 to 16 printable ASCII characters
// without backslash (not only spaces), and a known kind.
PacsField CheckPacsSettings(const PacsSettings& values, QString* problem = nullptr);

}  // namespace pacsui
