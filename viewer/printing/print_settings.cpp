// SPDX-License-Identifier: Apache-2.0
#include "printing/print_settings.h"

#include <QSettings>

namespace printing {

SettingsPrintStore::SettingsPrintStore(QSettings& settings) : store_(settings) {
  values_.marginLeft = store_.Read(settings::kPageLeft);
  values_.marginTop = store_.Read(settings::kPageTop);
  values_.marginRight = store_.Read(settings::kPageRight);
  values_.marginBottom = store_.Read(settings::kPageBottom);
  values_.scaleX = store_.Read(settings::kPrintScaleX);
  values_.scaleY = store_.Read(settings::kPrintScaleY);
}

void SettingsPrintStore::SavePageMargins(int left, int top, int right, int bottom) {
  values_.marginLeft = left;
  values_.marginTop = top;
  values_.marginRight = right;
  values_.marginBottom = bottom;
  Write(settings::kPageLeft, left);
  Write(settings::kPageTop, top);
  Write(settings::kPageBottom, bottom);
  Write(settings::kPageRight, right);
}

void SettingsPrintStore::SavePrintScale(int x, int y) {
  values_.scaleX = x;
  values_.scaleY = y;
  Write(settings::kPrintScaleX, x);
  Write(settings::kPrintScaleY, y);
}

// Both saves reach the store only through here, and a subclass can override it to intercept them;
// the constructor's reads do not pass this way.
void SettingsPrintStore::Write(const settings::IntKey& key, int value) { store_.Write(key, value); }

}  // namespace printing
