// pelmora [REPORT...]: the viewer, opening the reports named.
#include <QApplication>
#include <QCommandLineParser>

#include "app/pelmora_app.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Holvard"));
  QCoreApplication::setApplicationName(QStringLiteral("Pelmora"));
  QCoreApplication::setApplicationVersion(QStringLiteral(PELMORA_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("pelmora"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Shows, prints and exports exam report files."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("REPORT"), QStringLiteral("Report files to open."),
                               QStringLiteral("[REPORT...]"));
  parser.process(qapp);

  CPelmoraApp app;
  if (!app.InitInstance(parser.positionalArguments())) {
    app.ExitInstance();
    return 1;
  }
  const int status = qapp.exec();
  app.ExitInstance();
  return status;
}
