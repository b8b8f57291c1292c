// SPDX-License-Identifier: Apache-2.0
#include "dialogs/about_box.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "base/version.h"
#include "dialogs/dialog_units.h"
#include "resources/icons.h"

QString VersionLine(const char* version) {
  return QCoreApplication::translate("about_box", "Version ") + (version && *version ? QString::fromLatin1(version) : QCoreApplication::translate("about_box", "Unavailable"));
}

QString ProgramVersionLine() {
  return VersionLine(PELMORA_VERSION_COMMAS);
}

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QCoreApplication::translate("about_box", "About Pelmora"));
  auto* icon = new QLabel(this);
  const QRect iconRect = DialogRect(this, 11, 17, 20, 20);
  const int side = std::min(iconRect.width(), iconRect.height());
  icon->setPixmap(res::ProgramIcon().pixmap(side, side));
  icon->setGeometry(iconRect.x(), iconRect.y(), side, side);
  versionLabel = new QLabel(ProgramVersionLine(), this);
  versionLabel->setObjectName(QStringLiteral("1022"));
  PlaceControl(versionLabel, DialogRect(this, 42, 7, 140, 13));
  auto* support = new QLabel(QCoreApplication::translate("about_box",
                                 "Pelmora shows, prints and exports the exam reports of the vascular "
                                 "diagnostic instrument.\nFor help with the program or with your reports, "
                                 "please contact the support team of the department that installed it."),
                             this);
  support->setWordWrap(true);
  support->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  support->setGeometry(DialogRect(this, 42, 24, 250, 43));
  auto* ok = new QPushButton(QCoreApplication::translate("about_box", "OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  PlaceControl(ok, DialogRect(this, 299, 7, 50, 14));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  setFixedSize(DialogRect(this, 0, 0, 356, 82).size());
}
