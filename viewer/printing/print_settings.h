// The settings printing reads and writes: the page margins (thousandths of
// an inch) and the print scale (10000 = the page at its true size). The
// application owns the settings; printing reaches them only through a
// PrintSettingsStore.
#pragma once
#include <QString>
#include <memory>

class QSettings;

namespace printing {

struct PrintSettings {
  int marginLeft = 250, marginTop = 250, marginRight = 250, marginBottom = 250;
  int scaleX = 10000, scaleY = 10000;
};

class PrintSettingsStore {
 public:
  virtual ~PrintSettingsStore() = default;
  virtual PrintSettings Settings() const = 0;
  // Keeps the four margins and writes "page.left", "page.top",
  // "page.bottom", "page.right", in this order.
  virtual void SavePageMargins(int left, int top, int right, int bottom) = 0;
  // Keeps the scale and writes "print.scalex", then "print.scaley".
  virtual void SavePrintScale(int x, int y) = 0;
};

// The user's settings store of this program (company "Holvard",
// application "Pelmora").
std::unique_ptr<QSettings> OpenUserSettings();

// A store over the group "options" of a settings object: read once when
// made, then each change kept and written at once. A value that cannot be
// read as a number gives its default; a failed write is ignored.
class SettingsPrintStore : public PrintSettingsStore {
 public:
  explicit SettingsPrintStore(QSettings& settings);
  PrintSettings Settings() const override { return values_; }
  void SavePageMargins(int left, int top, int right, int bottom) override;
  void SavePrintScale(int x, int y) override;

 protected:
  virtual void Write(const QString& key, int value);

 private:
  QSettings& settings_;
  PrintSettings values_;
};

}  // namespace printing
