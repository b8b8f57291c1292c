// SPDX-License-Identifier: Apache-2.0
// The viewer in the user's language: the system's locale chooses the
// program's translation (translations/pelmora_LANG.ts, built into the
// program) and Qt's own, for its standard dialogs and buttons
// (qtbase_LANG.qm from Qt's translations folder). English, the source
// language, needs neither.
#pragma once

class QCoreApplication;
class QLocale;

// Installs the translations of locale into app; returns whether the
// program's own was found.
bool InstallTranslations(QCoreApplication& app, const QLocale& locale);
