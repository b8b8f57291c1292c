// SPDX-License-Identifier: Apache-2.0
// mime_check FILE TYPE: exits 0 when the desktop's MIME database (as
// XDG_DATA_DIRS names it) gives FILE the type TYPE, by its name or its bytes.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromLocal8Bit(argv[1]));
  std::printf("%s\n", qPrintable(type.name()));
  return type.name() == QLatin1String(argv[2]) ? 0 : 1;
}
