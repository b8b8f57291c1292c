#include "printing/print_settings.h"

#include <QSettings>

namespace printing {

std::unique_ptr<QSettings> OpenUserSettings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Holvard"),
                                     QStringLiteral("Pelmora"));
}

namespace {

int ReadInt(const QSettings& s, const char* key, int fallback) {
  bool ok = false;
  const int v = s.value(QStringLiteral("options/") + QLatin1String(key)).toInt(&ok);
  return ok ? v : fallback;
}

}  // namespace

SettingsPrintStore::SettingsPrintStore(QSettings& settings) : settings_(settings) {
  const PrintSettings d;
  values_.marginLeft = ReadInt(settings, "page.left", d.marginLeft);
  values_.marginTop = ReadInt(settings, "page.top", d.marginTop);
  values_.marginRight = ReadInt(settings, "page.right", d.marginRight);
  values_.marginBottom = ReadInt(settings, "page.bottom", d.marginBottom);
  values_.scaleX = ReadInt(settings, "print.scalex", d.scaleX);
  values_.scaleY = ReadInt(settings, "print.scaley", d.scaleY);
}

void SettingsPrintStore::SavePageMargins(int left, int top, int right, int bottom) {
  values_.marginLeft = left;
  values_.marginTop = top;
  values_.marginRight = right;
  values_.marginBottom = bottom;
  Write(QStringLiteral("page.left"), left);
  Write(QStringLiteral("page.top"), top);
  Write(QStringLiteral("page.bottom"), bottom);
  Write(QStringLiteral("page.right"), right);
}

void SettingsPrintStore::SavePrintScale(int x, int y) {
  values_.scaleX = x;
  values_.scaleY = y;
  Write(QStringLiteral("print.scalex"), x);
  Write(QStringLiteral("print.scaley"), y);
}

void SettingsPrintStore::Write(const QString& key, int value) {
  settings_.setValue(QStringLiteral("options/") + key, value);
}

}  // namespace printing
