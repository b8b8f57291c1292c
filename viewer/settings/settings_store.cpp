// SPDX-License-Identifier: Apache-2.0
#include "settings/settings_store.h"

namespace settings {
namespace {

QString Path(const char* group, const QString& name) { return QLatin1String(group) + QLatin1Char('/') + name; }

}  // namespace

std::unique_ptr<QSettings> OpenUserFile() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Holvard"),
                                     QStringLiteral("Pelmora"));
}

int Store::Read(const IntKey& key) const {
  const QVariant v = file_.value(Path(key.group, QLatin1String(key.name)));
  bool ok = false;
  const int n = v.toInt(&ok);
  return v.isValid() && ok ? n : key.fallback;
}

QString Store::Read(const TextKey& key, const QString& fallback) const {
  const QVariant v = file_.value(Path(key.group, QLatin1String(key.name)));
  if (v.isValid()) return v.toString();
  return key.fallback ? QString::fromLatin1(key.fallback) : fallback;
}

void Store::Write(const IntKey& key, int value) {
  file_.setValue(Path(key.group, QLatin1String(key.name)), value);
  file_.sync();
}

void Store::Write(const TextKey& key, const QString& value) {
  file_.setValue(Path(key.group, QLatin1String(key.name)), value);
  file_.sync();
}

QString Store::ReadText(const char* group, const QString& name) const {
  return file_.value(Path(group, name)).toString();
}

void Store::WriteText(const char* group, const QString& name, const QString& value) {
  file_.setValue(Path(group, name), value);
  file_.sync();
}

void Store::Remove(const char* group, const QString& name) {
  file_.remove(Path(group, name));
  file_.sync();
}

}  // namespace settings
