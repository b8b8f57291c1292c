// Where Send to PACS sends: the PACS's address and AE titles and the kind of
// object, kept in the settings group "pacs" between runs.
#pragma once
#include <QString>

#include "settings/settings_schema.h"
#include "settings/settings_store.h"

namespace pacsui {

struct PacsSettings {
  QString host = QString::fromLatin1(settings::kPacsHost.fallback);
  int port = settings::kPacsPort.fallback;
  QString calledAet = QString::fromLatin1(settings::kPacsCalledAet.fallback);
  QString callingAet = QString::fromLatin1(settings::kPacsCallingAet.fallback);
  QString kind = QString::fromLatin1(settings::kPacsKind.fallback);  // "image" (the page) or "pdf" (its PDF document)
};

// The group's values; a missing or unusable value gives its default.
PacsSettings ReadPacsSettings(const settings::Store& store);
void WritePacsSettings(settings::Store& store, const PacsSettings& values);

enum class PacsField { None, Host, Port, CalledAet, CallingAet, Kind };

// The first field that cannot be used (None when all can), and why: a host,
// a port from 1 to 65535, AE titles of 1 to 16 printable ASCII characters
// without backslash (not only spaces), and a known kind.
PacsField CheckPacsSettings(const PacsSettings& values, QString* problem = nullptr);

}  // namespace pacsui
