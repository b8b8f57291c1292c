// SPDX-License-Identifier: Apache-2.0
// Page setup: the system's page setup dialog, in inches, on the stored
// margins. Paper, printer and other choices made in it are not kept.
#pragma once

class QWidget;

namespace printing {

class PrintSettingsStore;

// Runs the dialog modally; OK stores the four margins (thousandths of an
// inch) and returns true, Cancel changes nothing.
bool RunPageSetup(QWidget* parent, PrintSettingsStore& store);

}  // namespace printing
