// SPDX-License-Identifier: Apache-2.0
// The application's settings over the user's settings store: section
// "options", the recent-file list and the main window's placement, read once
// at start; options and recent files are written key by key as values change,
// the placement when the program ends. The keys and their defaults are those
// of settings/settings_schema.h; the print margins and scale are read and
// written by printing::SettingsPrintStore over the same store.
#pragma once
#include <QRect>
#include <QString>
#include <QStringList>

#include "settings/settings_schema.h"
#include "settings/settings_store.h"

namespace settings {

struct Options {
  QString archive;
  QString images;
  QString previousExt = QString::fromLatin1(kPreviousExt.fallback);
  int zoom = kZoom.fallback;  // clamped to 0..3
  int colors = kColors.fallback;
  int documents = kDocuments.fallback;
};

// Reads the options in their order, with defaults.
Options ReadOptions(const QString& defaultArchive);

// Writes one key of the options at once.
void WriteOption(const TextKey& key, const QString& value);
void WriteOption(const IntKey& key, int value);

// Group "Main Window": where the main window was when the program last
// ended, and whether its report windows were maximised. An empty geometry
// means none was stored.
struct WindowPlacement {
  QRect geometry;  // the window's normal (not maximised) geometry
  bool maximized = false;
  bool childrenMaximized = false;
};
WindowPlacement ReadWindowPlacement();
void WriteWindowPlacement(const WindowPlacement& placement);

QStringList ReadRecentFiles();
void WriteRecentFiles(const QStringList& files);

}  // namespace settings
