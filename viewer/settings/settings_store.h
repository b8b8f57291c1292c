// SPDX-License-Identifier: Apache-2.0
// The one settings store of the program and its tests: typed reads and
// writes of the keys in settings_schema.h over a settings file. A value that
// cannot be read gives the key's default; every write reaches the file at
// once; a failed write is ignored.
#pragma once
#include <QSettings>
#include <QString>
#include <memory>

#include "settings/settings_schema.h"

namespace settings {

// The settings file of this user: company "Holvard", application "Pelmora".
std::unique_ptr<QSettings> OpenUserFile();

class Store {
 public:
  // Over file, which must outlive the store.
  explicit Store(QSettings& file) : file_(file) {}

  int Read(const IntKey& key) const;
  // fallback replaces the key's own default when that is null.
  QString Read(const TextKey& key, const QString& fallback = QString()) const;
  void Write(const IntKey& key, int value);
  void Write(const TextKey& key, const QString& value);
  // A key of a group whose keys are made at run time (the recent files).
  QString ReadText(const char* group, const QString& name) const;
  void WriteText(const char* group, const QString& name, const QString& value);
  void Remove(const char* group, const QString& name);

 private:
  QSettings& file_;
};

}  // namespace settings
