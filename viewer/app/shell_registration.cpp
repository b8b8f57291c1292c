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
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
  return QDir::homePath() + QStringLiteral("/.local/share");
}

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
    if (line.startsWith(QLatin1String("Exec="))) line = QStringLiteral("Exec=%1 %f").arg(DesktopExecArgument(executable));
  return lines.join(QLatin1Char('\n'));
}

QString MimePackageText() { return QString::fromUtf8(ReadResource(QStringLiteral(":/pelmora/pelmora-mime.xml"))); }

bool RegisterOpenCommand(const QString& executable, const QString& dataHome, bool runUpdaters, bool* changed) {
  bool desktopChanged = false, mimeChanged = false, iconChanged = false;
  bool ok = WriteIfChanged(dataHome + QStringLiteral("/applications/pelmora.desktop"),
                           DesktopEntryText(executable).toUtf8(), desktopChanged);
  ok = WriteIfChanged(dataHome + QStringLiteral("/mime/packages/pelmora.xml"), MimePackageText().toUtf8(),
                      mimeChanged) && ok;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (res::ProgramIcon().pixmap(128, 128).save(&buffer, "PNG"))
    ok = WriteIfChanged(dataHome + QStringLiteral("/icons/hicolor/128x128/apps/pelmora.png"), png, iconChanged) && ok;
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
