// The settings store: section "options", the recent-file list and the main
// window's placement, read once at start; options and recent files are
// written key by key as values change, the placement when the program ends. A value that cannot be
// read gives its default; a failed write is ignored.
#pragma once
#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace settings {

struct Values {
  QString archive;
  QString images;
  QString previousExt = QStringLiteral("kxr");
  int zoom = 0;       // clamped to 0..3
  int colors = 1;
  int documents = 1;
  int pageLeft = 250, pageTop = 250, pageRight = 250, pageBottom = 250;
  int printScaleX = 10000, printScaleY = 10000;
};

// The store of this user: company "Holvard", application "Pelmora".
std::unique_ptr<QSettings> Open();

// Reads the twelve keys in their order, with defaults.
Values Read(const QString& defaultArchive);

void Write(const QString& key, const QString& value);
void Write(const QString& key, int value);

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
