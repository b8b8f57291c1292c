// SPDX-License-Identifier: Apache-2.0
#include "app/shell_registration.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>

#include "archive/local_name.h"
#include "base/file_io.h"
#include "resources/icons.h"

namespace {

// A resource that cannot be opened gives an empty array, which callers cannot tell from an empty
// resource.
QByteArray ReadResource(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes bytes to path unless the file already holds exactly them.
// Returns false on a failed write.
bool WriteIfChanged(const QString& path, const QByteArray& bytes, bool& changed) {
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return true;
  existing.close();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  if (!pelmora::WriteAtomically(pelmora::EncodeLocalName(path).toStdString(), 0666, bytes.constData(),
                                size_t(bytes.size())))
    return false;
  changed = true;
  return true;
}

}  // namespace

QString UserDataHome() {
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  // The XDG rules tell programs to ignore a relative path here.
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
  return QDir::homePath() + QStringLiteral("/.local/share");
}

// Two passes: quoting, then string escaping. For /opt/a$b the first gives "/opt/a\$b" with its
// quotes and the second "/opt/a\\$b"; a backslash in arg ends up as four.
QString DesktopExecArgument(const QString& arg) {
  QString quoted = QStringLiteral("\"");
  for (QChar c : arg) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    quoted += c;
  }
  quoted += QLatin1Char('"');
  // The Exec value is itself a string: backslashes and control characters
  // are escaped once more.
  QString value;
  for (QChar c : quoted) {
    if (c == QLatin1Char('\\'))
      value += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\n'))
      value += QStringLiteral("\\n");
    else if (c == QLatin1Char('\t'))
      value += QStringLiteral("\\t");
    else if (c == QLatin1Char('\r'))
      value += QStringLiteral("\\r");
    else
      value += c;
  }
  return value;
}

QString DesktopEntryText(const QString& executable) {
  QString text = QString::fromUtf8(ReadResource(QStringLiteral(":/pelmora/pelmora.desktop")));
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.startsWith(QLatin1String("Exec="))) line = QStringLiteral("Exec=%1 %F").arg(DesktopExecArgument(executable));
  return lines.join(QLatin1Char('\n'));
}

QString MimePackageText() { return QString::fromUtf8(ReadResource(QStringLiteral(":/pelmora/pelmora-mime.xml"))); }

QStringList SystemDataDirs() {
  QStringList dirs;
  for (const QString& dir : qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(dir)) dirs << dir;
  if (dirs.isEmpty()) dirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
  return dirs;
}

QString DesktopEntryProgram(const QString& entryText) {
  for (const QString& line : entryText.split(QLatin1Char('\n'))) {
    if (!line.startsWith(QLatin1String("Exec="))) continue;
    // Undo the string escapes, then read the first argument, quoted or not.
    QString value;
    const QString raw = line.mid(5);
    for (qsizetype i = 0; i < raw.size(); ++i) {
      if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
        const QChar next = raw[++i];
        value += next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('t') ? QChar('\t')
                 : next == QLatin1Char('r') ? QChar('\r') : next;
      } else {
        value += raw[i];
      }
    }
    QString program;
    if (value.startsWith(QLatin1Char('"'))) {
      for (qsizetype i = 1; i < value.size() && value[i] != QLatin1Char('"'); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) ++i;
        program += value[i];
      }
    } else {
      program = value.section(QLatin1Char(' '), 0, 0);
    }
    return program.replace(QLatin1String("%%"), QLatin1String("%"));
  }
  return {};
}

namespace {

// Removes path when it exists; false when it could not be removed.
bool RemoveIfThere(const QString& path, bool& changed) {
  if (!QFileInfo::exists(path)) return true;
  if (!QFile::remove(path)) return false;
  changed = true;
  return true;
}

}  // namespace

bool RegisterOpenCommand(const QString& executable, const QString& dataHome, const QStringList& systemDirs,
                         bool runUpdaters, bool* changed) {
  bool desktopChanged = false, mimeChanged = false, iconChanged = false;
  const QString entryPath = dataHome + QStringLiteral("/applications/pelmora.desktop");
  const QString mimePath = dataHome + QStringLiteral("/mime/packages/pelmora.xml");
  const QString iconPath = dataHome + QStringLiteral("/icons/hicolor/128x128/apps/pelmora.png");
  bool systemEntry = false;
  for (const QString& dir : systemDirs)
    if (QFileInfo::exists(dir + QStringLiteral("/applications/pelmora.desktop")) &&
        QDir(dir).canonicalPath() != QDir(dataHome).canonicalPath())
      systemEntry = true;
  bool ok = true;
  if (systemEntry) {
    // Installed for everyone: only a user entry whose program is gone goes.
    QFile entry(entryPath);
    if (entry.open(QIODevice::ReadOnly)) {
      const QString program = DesktopEntryProgram(QString::fromUtf8(entry.readAll()));
      entry.close();
      if (!program.isEmpty() && QDir::isAbsolutePath(program) && !QFileInfo(program).isExecutable()) {
        ok = RemoveIfThere(entryPath, desktopChanged);
        ok = RemoveIfThere(mimePath, mimeChanged) && ok;
        ok = RemoveIfThere(iconPath, iconChanged) && ok;
      }
    }
  } else {
    ok = WriteIfChanged(entryPath, DesktopEntryText(executable).toUtf8(), desktopChanged);
    ok = WriteIfChanged(mimePath, MimePackageText().toUtf8(), mimeChanged) && ok;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (res::ProgramIconImage(128).save(&buffer, "PNG")) ok = WriteIfChanged(iconPath, png, iconChanged) && ok;
  }
  if (runUpdaters) {
    // Refreshing the desktop's caches is a courtesy; a missing tool is fine.
    if (mimeChanged && !QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
      QProcess::startDetached(QStringLiteral("update-mime-database"), {dataHome + QStringLiteral("/mime")});
    if (desktopChanged && !QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty())
      QProcess::startDetached(QStringLiteral("update-desktop-database"), {dataHome + QStringLiteral("/applications")});
  }
  if (changed) *changed = desktopChanged || mimeChanged || iconChanged;
  return ok;
}
