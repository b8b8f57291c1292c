// SPDX-License-Identifier: Apache-2.0
// The settings printing reads and writes: the page margins (thousandths of
// an inch) and the print scale (10000 = the page at its true size). The
// application owns the settings; printing reaches them only through a
// PrintSettingsStore.
#pragma once
#include <QString>
#include <memory>

#include "settings/settings_schema.h"
#include "settings/settings_store.h"

class QSettings;

namespace printing {

struct PrintSettings {
  int marginLeft = settings::kPageLeft.fallback, marginTop = settings::kPageTop.fallback;
  int marginRight = settings::kPageRight.fallback, marginBottom = settings::kPageBottom.fallback;
  int scaleX = settings::kPrintScaleX.fallback, scaleY = settings::kPrintScaleY.fallback;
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

// The print settings over a settings file (the user's in the program, a file
// of its own in tests): read once when made, then each change kept and
// written at once through settings::Store.
class SettingsPrintStore : public PrintSettingsStore {
 public:
  explicit SettingsPrintStore(QSettings& settings);
  PrintSettings Settings() const override { return values_; }
  void SavePageMargins(int left, int top, int right, int bottom) override;
  void SavePrintScale(int x, int y) override;

 protected:
  virtual void Write(const settings::IntKey& key, int value);

 private:
  settings::Store store_;
  PrintSettings values_;
};

}  // namespace printing
