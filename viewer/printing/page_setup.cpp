// SPDX-License-Identifier: Apache-2.0
#include "printing/page_setup.h"

#include <QPageSetupDialog>
#include <QPrinter>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "printing/print_settings.h"

namespace printing {
namespace {

// The dialog shows hundredths of an inch: a margin whose shown value the
// user left alone keeps its stored thousandths instead of being rounded.
int TakeMargin(double inches, int stored) {
  const int shown = static_cast<int>(std::lround(std::max(0, stored) / 10.0));
  const int now = static_cast<int>(std::lround(inches * 100.0));
  return now == shown ? stored : static_cast<int>(std::lround(inches * 1000.0));
}

}  // namespace

bool RunPageSetup(QWidget* parent, PrintSettingsStore& store) {
  const PrintSettings s = store.Settings();
  QPrinter printer;
  // Full-page mode: the margins are measured from the paper's edge and may
  // be smaller than the printer's unprintable border, as printing expects.
  printer.setFullPage(true);
  QPageLayout layout = printer.pageLayout();
  layout.setUnits(QPageLayout::Inch);
  layout.setMargins(QMarginsF(std::max(0, s.marginLeft) / 1000.0, std::max(0, s.marginTop) / 1000.0,
                              std::max(0, s.marginRight) / 1000.0, std::max(0, s.marginBottom) / 1000.0));
  printer.setPageLayout(layout);

  QPageSetupDialog dialog(&printer, parent);
  // The page always prints upright.
  for (const char* name : {"portrait", "landscape", "reverseLandscape", "reversePortrait"}) {
    if (auto* b = dialog.findChild<QRadioButton*>(QLatin1String(name))) b->setEnabled(false);
  }
  if (dialog.exec() != QDialog::Accepted) return false;

  const QMarginsF m = printer.pageLayout().margins(QPageLayout::Inch);
  store.SavePageMargins(TakeMargin(m.left(), s.marginLeft), TakeMargin(m.top(), s.marginTop),
                        TakeMargin(m.right(), s.marginRight), TakeMargin(m.bottom(), s.marginBottom));
  return true;
}

}  // namespace printing
