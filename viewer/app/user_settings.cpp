// SPDX-License-Identifier: Apache-2.0
#include "app/user_settings.h"

#include <algorithm>

namespace settings {
namespace {

QString RecentKey(int i) { return QStringLiteral("File%1").arg(i); }

}  // namespace

Options ReadOptions(const QString& defaultArchive) {
  auto file = OpenUserFile();
  const Store s(*file);
  Options v;
  v.archive = s.Read(kArchive, defaultArchive);
  v.images = s.Read(kImages);
  v.previousExt = s.Read(kPreviousExt);
  v.zoom = std::clamp(s.Read(kZoom), 0, 3);
  v.colors = s.Read(kColors);
  v.documents = s.Read(kDocuments);
  return v;
}

void WriteOption(const TextKey& key, const QString& value) {
  auto file = OpenUserFile();
  Store(*file).Write(key, value);
}

void WriteOption(const IntKey& key, int value) {
  auto file = OpenUserFile();
  Store(*file).Write(key, value);
}

WindowPlacement ReadWindowPlacement() {
  auto file = OpenUserFile();
  const Store s(*file);
  WindowPlacement p;
  const int w = s.Read(kWindowWidth), h = s.Read(kWindowHeight);
  if (w > 0 && h > 0) p.geometry = QRect(s.Read(kWindowX), s.Read(kWindowY), w, h);
  p.maximized = s.Read(kWindowMaximized) != 0;
  p.childrenMaximized = s.Read(kChildrenMaximized) != 0;
  return p;
}

void WriteWindowPlacement(const WindowPlacement& p) {
  auto file = OpenUserFile();
  Store s(*file);
  s.Write(kWindowX, p.geometry.x());
  s.Write(kWindowY, p.geometry.y());
  s.Write(kWindowWidth, p.geometry.width());
  s.Write(kWindowHeight, p.geometry.height());
  s.Write(kWindowMaximized, p.maximized ? 1 : 0);
  s.Write(kChildrenMaximized, p.childrenMaximized ? 1 : 0);
}

QStringList ReadRecentFiles() {
  auto file = OpenUserFile();
  const Store s(*file);
  QStringList files;
  for (int i = 1; i <= kRecentEntries; ++i) {
    const QString f = s.ReadText(kRecentGroup, RecentKey(i));
    if (!f.isEmpty()) files.append(f);
  }
  return files;
}

void WriteRecentFiles(const QStringList& files) {
  auto file = OpenUserFile();
  Store s(*file);
  for (int i = 1; i <= kRecentEntries; ++i) {
    if (i <= files.size())
      s.WriteText(kRecentGroup, RecentKey(i), files[i - 1]);
    else
      s.Remove(kRecentGroup, RecentKey(i));
  }
}

}  // namespace settings
