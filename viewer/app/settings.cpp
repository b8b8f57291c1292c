#include "app/settings.h"

#include <algorithm>

namespace settings {
namespace {

const QString kOptions = QStringLiteral("options");
const QString kRecent = QStringLiteral("Recent File List");
const QString kWindow = QStringLiteral("Main Window");
constexpr int kRecentEntries = 4;

int ReadInt(QSettings& s, const QString& key, int fallback) {
  const QVariant v = s.value(key);
  if (!v.isValid()) return fallback;
  bool ok = false;
  const int n = v.toInt(&ok);
  return ok ? n : fallback;
}

QString ReadString(QSettings& s, const QString& key, const QString& fallback) {
  const QVariant v = s.value(key);
  return v.isValid() ? v.toString() : fallback;
}

}  // namespace

std::unique_ptr<QSettings> Open() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Holvard"),
                                     QStringLiteral("Pelmora"));
}

Values Read(const QString& defaultArchive) {
  auto s = Open();
  s->beginGroup(kOptions);
  Values v;
  v.archive = ReadString(*s, QStringLiteral("archive"), defaultArchive);
  v.images = ReadString(*s, QStringLiteral("images"), QString());
  v.previousExt = ReadString(*s, QStringLiteral("Previous Ext"), QStringLiteral("kxr"));
  v.zoom = std::clamp(ReadInt(*s, QStringLiteral("zoom"), 0), 0, 3);
  v.colors = ReadInt(*s, QStringLiteral("Number of colors"), 1);
  v.documents = ReadInt(*s, QStringLiteral("Number of Documents"), 1);
  v.pageLeft = ReadInt(*s, QStringLiteral("page.left"), 250);
  v.pageTop = ReadInt(*s, QStringLiteral("page.top"), 250);
  v.pageRight = ReadInt(*s, QStringLiteral("page.right"), 250);
  v.pageBottom = ReadInt(*s, QStringLiteral("page.bottom"), 250);
  v.printScaleX = ReadInt(*s, QStringLiteral("print.scalex"), 10000);
  v.printScaleY = ReadInt(*s, QStringLiteral("print.scaley"), 10000);
  return v;
}

void Write(const QString& key, const QString& value) {
  auto s = Open();
  s->beginGroup(kOptions);
  s->setValue(key, value);
  s->endGroup();
  s->sync();
}

void Write(const QString& key, int value) {
  auto s = Open();
  s->beginGroup(kOptions);
  s->setValue(key, value);
  s->endGroup();
  s->sync();
}

WindowPlacement ReadWindowPlacement() {
  auto s = Open();
  s->beginGroup(kWindow);
  WindowPlacement p;
  const int w = ReadInt(*s, QStringLiteral("width"), 0), h = ReadInt(*s, QStringLiteral("height"), 0);
  if (w > 0 && h > 0) p.geometry = QRect(ReadInt(*s, QStringLiteral("x"), 0), ReadInt(*s, QStringLiteral("y"), 0), w, h);
  p.maximized = ReadInt(*s, QStringLiteral("maximized"), 0) != 0;
  p.childrenMaximized = ReadInt(*s, QStringLiteral("report windows maximized"), 0) != 0;
  return p;
}

void WriteWindowPlacement(const WindowPlacement& p) {
  auto s = Open();
  s->beginGroup(kWindow);
  s->setValue(QStringLiteral("x"), p.geometry.x());
  s->setValue(QStringLiteral("y"), p.geometry.y());
  s->setValue(QStringLiteral("width"), p.geometry.width());
  s->setValue(QStringLiteral("height"), p.geometry.height());
  s->setValue(QStringLiteral("maximized"), p.maximized ? 1 : 0);
  s->setValue(QStringLiteral("report windows maximized"), p.childrenMaximized ? 1 : 0);
  s->endGroup();
  s->sync();
}

QStringList ReadRecentFiles() {
  auto s = Open();
  s->beginGroup(kRecent);
  QStringList files;
  for (int i = 1; i <= kRecentEntries; ++i) {
    const QString f = s->value(QStringLiteral("File%1").arg(i)).toString();
    if (!f.isEmpty()) files.append(f);
  }
  return files;
}

void WriteRecentFiles(const QStringList& files) {
  auto s = Open();
  s->beginGroup(kRecent);
  for (int i = 1; i <= kRecentEntries; ++i) {
    const QString key = QStringLiteral("File%1").arg(i);
    if (i <= files.size())
      s->setValue(key, files[i - 1]);
    else
      s->remove(key);
  }
  s->endGroup();
  s->sync();
}

}  // namespace settings
