// SPDX-License-Identifier: Apache-2.0
// pelmora [REPORT...]: the viewer, opening the reports named.
// pelmora --print REPORT: prints the report to the default printer.
// pelmora --print-to OUT.pdf REPORT: prints the report into a PDF file.
// Both print with the stored margins and scale, without showing a window.
#include <QCoreApplication>
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>

#include "app/pelmora_app.h"
#include "app/single_instance.h"
#include "app/translations.h"
#include "base/version.h"
#include "settings/settings_store.h"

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

const char kExitStatuses[] = QT_TRANSLATE_NOOP(
    "main",
    "\nExit status:\n"
    "  0  the viewer ran (or handed its reports to the one already running); printed\n"
    "  1  none of the reports named could be opened, or printing failed\n"
    "  2  usage error\n");

int UsageError(const QString& complaint) {
  std::fprintf(stderr, "pelmora: %s\nTry 'pelmora --help' for more information.\n", qPrintable(complaint));
  return 2;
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
  // The system's language for the program's texts and Qt's own.
  InstallTranslations(qapp, QLocale::system());

  QCommandLineParser parser;
  parser.setApplicationDescription(QCoreApplication::translate("main",
      "Shows, prints and exports exam report files.\n"
      "Reports given while a viewer of the same user runs open in that viewer."));
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                QCoreApplication::translate("main", "Show this help."));
  const QCommandLineOption version(QStringLiteral("version"), QCoreApplication::translate("main", "Show the version."));
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("REPORT"), QCoreApplication::translate("main", "Report files to open."),
                               QStringLiteral("[REPORT...]"));
  const QCommandLineOption print(QStringLiteral("print"),
                                 QCoreApplication::translate("main", "Print the report to the default printer and end."));
  const QCommandLineOption printTo(QStringLiteral("print-to"),
                                   QCoreApplication::translate("main", "Print the report into the PDF file FILE and end."),
                                   QStringLiteral("FILE"));
  parser.addOption(print);
  parser.addOption(printTo);
  if (!parser.parse(QCoreApplication::arguments())) return UsageError(parser.errorText());
  if (parser.isSet(help)) {
    // The program by its name, not by the path it was started with.
    QString text = parser.helpText();
    const qsizetype options = text.indexOf(QLatin1String(" [options]"));
    if (text.startsWith(QLatin1String("Usage: ")) && options > 0) text.replace(7, options - 7, QStringLiteral("pelmora"));
    std::fputs(qPrintable(text + QCoreApplication::translate("main", kExitStatuses)), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("pelmora %s\n", PELMORA_VERSION);
    return 0;
  }

  if (parser.isSet(print) || parser.isSet(printTo)) {
    const QStringList reports = parser.positionalArguments();
    if (reports.size() != 1 || (parser.isSet(print) && parser.isSet(printTo)) ||
        (parser.isSet(printTo) && parser.value(printTo).isEmpty())) {
      return UsageError(QCoreApplication::translate("main", "--print and --print-to take exactly one report, and not both"));
    }
    CPelmoraApp app;
    return app.PrintFromCommandLine(reports.first(), parser.isSet(printTo) ? parser.value(printTo) : QString());
  }

  // A viewer of this user and settings that runs already takes the reports.
  const QString socket = InstanceSocketPath(settings::OpenUserFile()->fileName());
  QStringList files;
  for (const QString& file : parser.positionalArguments()) files << QFileInfo(file).absoluteFilePath();
  if (HandOverToRunningInstance(socket, files)) return 0;

  CPelmoraApp app;
  if (!app.InitInstance(parser.positionalArguments())) {
    app.ExitInstance();
    return 1;
  }
  CInstanceServer server;
  QObject::connect(&server, &CInstanceServer::filesHandedOver, [&app](const QStringList& handed) {
    for (const QString& file : handed) app.OpenDocumentFile(file);
    if (CMainFrame* frame = app.MainFrame()) {
      if (frame->isMinimized()) frame->showNormal();
      frame->raise();
      frame->activateWindow();
    }
  });
  server.Listen(socket);  // without it this viewer runs alone
  const int status = qapp.exec();
  app.ExitInstance();
  return status;
}
