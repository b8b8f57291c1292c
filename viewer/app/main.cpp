// pelmora [REPORT...]: the viewer, opening the reports named.
// pelmora --print REPORT: prints the report to the default printer.
// pelmora --print-to OUT.pdf REPORT: prints the report into a PDF file.
// Both print with the stored margins and scale, without showing a window.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "app/pelmora_app.h"

namespace {

// Printing from the command line shows no window and so needs no display.
bool PrintsWithoutWindow(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a == "--") break;
    if (a == "--print" || a == "--print-to" || a.startsWith("--print-to=")) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (PrintsWithoutWindow(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
  const QCommandLineOption print(QStringLiteral("print"),
                                 QStringLiteral("Print the report to the default printer and end."));
  const QCommandLineOption printTo(QStringLiteral("print-to"),
                                   QStringLiteral("Print the report into the PDF file FILE and end."),
                                   QStringLiteral("FILE"));
  parser.addOption(print);
  parser.addOption(printTo);
  parser.process(qapp);

  if (parser.isSet(print) || parser.isSet(printTo)) {
    const QStringList reports = parser.positionalArguments();
    if (reports.size() != 1 || (parser.isSet(print) && parser.isSet(printTo)) ||
        (parser.isSet(printTo) && parser.value(printTo).isEmpty())) {
      fprintf(stderr, "pelmora: --print and --print-to take exactly one report, and not both\n");
      return 2;
    }
    CPelmoraApp app;
    return app.PrintFromCommandLine(reports.first(), parser.isSet(printTo) ? parser.value(printTo) : QString());
  }

  CPelmoraApp app;
  if (!app.InitInstance(parser.positionalArguments())) {
    app.ExitInstance();
    return 1;
  }
  const int status = qapp.exec();
  app.ExitInstance();
  return status;
}
