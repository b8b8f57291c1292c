// SPDX-License-Identifier: Apache-2.0
// pelmora-icongen OUTDIR SIZE...: writes the program icon as
// OUTDIR/SIZExSIZE/apps/pelmora.png for the hicolor icon theme, drawn by
// the same code as the icon the program shows.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "resources/icons.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fputs("usage: pelmora-icongen OUTDIR SIZE...\n", stderr);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = QByteArray(argv[i]).toInt();
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    if (size < 8 || size > 1024 || !QDir().mkpath(folder) ||
        !res::ProgramIconImage(size).save(folder + QStringLiteral("/pelmora.png"), "PNG")) {
      std::fprintf(stderr, "pelmora-icongen: cannot write the %s pixel icon into %s\n", argv[i], argv[1]);
      return 1;
    }
  }
  return 0;
}
