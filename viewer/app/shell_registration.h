// SPDX-License-Identifier: Apache-2.0
// Registers the report file type with the desktop: a desktop entry that
// opens *.kxr files with the running program and a shared-mime-info package
// that names the type, both in the user's XDG data folder.
#pragma once
#include <QString>
#include <QStringList>

// The user's XDG data folder ($XDG_DATA_HOME, else ~/.local/share).
QString UserDataHome();

// One argument of a desktop entry's Exec key: quoted, with the characters
// that are special inside quotes escaped, '%' doubled and the result
// escaped as a desktop entry string.
QString DesktopExecArgument(const QString& arg);

// The desktop entry that opens reports with executable.
QString DesktopEntryText(const QString& executable);
// The shared-mime-info package of the report type.
QString MimePackageText();

// The system's data folders ($XDG_DATA_DIRS, else /usr/local/share and /usr/share).
QStringList SystemDataDirs();

// The program a desktop entry's Exec key starts (its first argument,
// unquoted); empty when there is none.
QString DesktopEntryProgram(const QString& entryText);

// Registers the program for reports in the user's data folder dataHome, but
// only while no system data folder (systemDirs) has its desktop entry:
// without one, writes the desktop entry, the MIME package and the icon where
// they differ from what is there. With one, a user entry whose program is
// gone (left by an uninstalled or moved build) is removed with the MIME
// package and icon written with it, so that the system's entry counts; any
// other user entry stays. Afterwards refreshes the desktop's caches when
// runUpdaters is set. Failures are silent: returns false when a file could
// not be written or removed, and sets changed when anything was.
bool RegisterOpenCommand(const QString& executable, const QString& dataHome, const QStringList& systemDirs,
                         bool runUpdaters, bool* changed = nullptr);
