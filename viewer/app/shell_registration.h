// Registers the report file type with the desktop: a desktop entry that
// opens *.kxr files with the running program and a shared-mime-info package
// that names the type, both in the user's XDG data folder.
#pragma once
#include <QString>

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

// Writes the desktop entry, the MIME package and the icon under dataHome
// where they differ from what is there; afterwards refreshes the desktop's
// caches when runUpdaters is set. Failures are silent: returns false when
// a file could not be written, and sets changed when anything was written.
bool RegisterOpenCommand(const QString& executable, const QString& dataHome, bool runUpdaters,
                         bool* changed = nullptr);
