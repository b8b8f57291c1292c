// SPDX-License-Identifier: Apache-2.0
// The About box: program icon, version line and support text.
#pragma once
#include <QDialog>

class QLabel;

class CAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutBox(QWidget* parent = nullptr);
  QLabel* versionLabel = nullptr;  // control 1022
};

// "Version " and the given version text, or "Version Unavailable" for none.
QString VersionLine(const char* version);
// The running program's own version line.
QString ProgramVersionLine();
