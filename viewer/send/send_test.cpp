// SPDX-License-Identifier: Apache-2.0
// Send to PACS in the viewer, offscreen: the settings group, the checks of
// the dialog's fields (TLS and its files too), the summary message, and the
// progress window's Cancel while a job runs on its worker thread.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <fstream>

#include "send/pacs_settings.h"
#include "send/send_dialog.h"
#include "send/send_progress.h"
#include "send/send_summary.h"

using pelmora::exchange::ReportResult;
using pelmora::exchange::SendOutcome;
using pelmora::exchange::SendSummary;
using pacsui::PacsField;
using pacsui::PacsSettings;

class SendTest : public QObject {
  Q_OBJECT
  QTemporaryDir files_;  // certificate files for the TLS checks

  static PacsSettings Address(const QString& host, int port, const QString& called, const QString& calling,
                              const QString& kind) {
    PacsSettings v;
    v.host = host;
    v.port = port;
    v.calledAet = called;
    v.callingAet = calling;
    v.kind = kind;
    return v;
  }

  // A name of the TLS tables ("ca", "key", "missing", ...) as a path in files_.
  QString File(const QString& name) const { return name.isEmpty() ? QString() : files_.filePath(name); }

  // Valid settings with TLS on and the files given by their names in files_.
  PacsSettings WithTls(const QString& ca, const QString& cert, const QString& key) const {
    PacsSettings v = Address("127.0.0.1", 104, "ORTHANC", "PELMORA", "image");
    v.tls = true;
    v.caFile = File(ca);
    v.certFile = File(cert);
    v.keyFile = File(key);
    return v;
  }

  // Send in the dialog; the text of the warning it shows (empty for none),
  // which is closed.
  static QString PressSend(CSendDialog& dialog) {
    QString warning;
    QTimer::singleShot(0, &dialog, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        warning = box->text();
        box->accept();
      }
    });
    dialog.accept();
    return warning;
  }

  // A message of the TLS tables with its %1 standing for files_.
  QString Expected(QString message) const { return message.replace(QLatin1String("%1"), files_.path()); }

  static void AddTlsRows() {
    QTest::addColumn<QString>("ca");
    QTest::addColumn<QString>("cert");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");
    QTest::newRow("CA only") << "ca.pem" << "" << "" << int(PacsField::None) << "";
    QTest::newRow("CA, certificate and key") << "ca.pem" << "own.pem" << "own.key" << int(PacsField::None) << "";
    QTest::newRow("no CA") << "" << "own.pem" << "own.key" << int(PacsField::CaFile)
                           << "TLS needs the CA certificates file.";
    QTest::newRow("certificate without key") << "ca.pem" << "own.pem" << "" << int(PacsField::KeyFile)
                                             << "The certificate and the private key go together.";
    QTest::newRow("key without certificate") << "ca.pem" << "" << "own.key" << int(PacsField::CertFile)
                                             << "The certificate and the private key go together.";
    QTest::newRow("CA missing") << "missing.pem" << "" << "" << int(PacsField::CaFile)
                                << "Cannot read the CA certificates file %1/missing.pem: No such file or directory.";
    QTest::newRow("CA is a folder") << "folder" << "" << "" << int(PacsField::CaFile)
                                    << "Cannot read the CA certificates file %1/folder: Is a directory.";
    QTest::newRow("certificate empty") << "ca.pem" << "empty.pem" << "own.key" << int(PacsField::CertFile)
                                       << "Cannot read the certificate %1/empty.pem: the file is empty.";
    QTest::newRow("key not PEM") << "ca.pem" << "own.pem" << "ca.der" << int(PacsField::KeyFile)
                                 << "Cannot read the private key %1/ca.der: it holds no PEM text";
  }

 private slots:
  void initTestCase() {
    QVERIFY(files_.isValid());
    const auto write = [this](const char* name, const QByteArray& bytes) {
      QFile f(files_.filePath(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    };
    write("ca.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    write("own.pem", "-----BEGIN CERTIFICATE-----\nMIIC\n-----END CERTIFICATE-----\n");
    write("own.key", "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n");
    write("empty.pem", "");
    write("ca.der", QByteArray("\x30\x82\x01\x0a\x02\x01", 6));
    QVERIFY(QDir(files_.path()).mkdir("folder"));
  }

  void settingsKeepTheirOwnGroup() {
    QTemporaryDir dir;
    QSettings file(dir.filePath("s.ini"), QSettings::IniFormat);
    settings::Store store(file);
    const PacsSettings defaults = pacsui::ReadPacsSettings(store);
    QCOMPARE(defaults.callingAet, QString("PELMORA"));
    QCOMPARE(defaults.port, 104);
    QCOMPARE(defaults.kind, QString("image"));
    QCOMPARE(defaults.colour, QString("rgb"));
    QVERIFY(defaults.host.isEmpty() && defaults.calledAet.isEmpty());
    QVERIFY(!defaults.tls);
    QVERIFY(defaults.caFile.isEmpty() && defaults.certFile.isEmpty() && defaults.keyFile.isEmpty());
    QCOMPARE(defaults.verify, QString("find"));
    QCOMPARE(defaults.commitPort, 0);

    PacsSettings v;
    v.host = "pacs.clinic.lan";
    v.port = 11112;
    v.calledAet = "ARCHIVE";
    v.callingAet = "WARD3";
    v.kind = "pdf";
    v.colour = "palette";
    v.tls = true;
    v.caFile = "/etc/pelmora/clinic ca.pem";
    v.certFile = QString::fromUtf8("/home/r\u00f6ntgen/ws3.pem");
    v.keyFile = "/home/ws3/ws3.key";
    v.verify = "commit";
    v.commitPort = 11113;
    pacsui::WritePacsSettings(store, v);
    QCOMPARE(file.childGroups(), QStringList{"pacs"});
    // The key is kept as its path, never its contents.
    QCOMPARE(file.value("pacs/private key file").toString(), v.keyFile);
    const PacsSettings back = pacsui::ReadPacsSettings(store);
    QCOMPARE(back.host, v.host);
    QCOMPARE(back.port, v.port);
    QCOMPARE(back.calledAet, v.calledAet);
    QCOMPARE(back.callingAet, v.callingAet);
    QCOMPARE(back.kind, v.kind);
    QCOMPARE(back.colour, v.colour);
    QCOMPARE(back.tls, true);
    QCOMPARE(back.caFile, v.caFile);
    QCOMPARE(back.certFile, v.certFile);
    QCOMPARE(back.keyFile, v.keyFile);
    QCOMPARE(file.value("pacs/verify").toString(), QString("commit"));
    QCOMPARE(file.value("pacs/commit port").toInt(), 11113);
    QCOMPARE(back.verify, v.verify);
    QCOMPARE(back.commitPort, v.commitPort);
    v.tls = false;  // off, the files stay for the next time it is on
    pacsui::WritePacsSettings(store, v);
    QCOMPARE(pacsui::ReadPacsSettings(store).tls, false);
    QCOMPARE(pacsui::ReadPacsSettings(store).keyFile, v.keyFile);

    // Values edited by hand into nonsense give the defaults.
    file.setValue("pacs/port", "99999");
    file.setValue("pacs/kind", "video");
    file.setValue("pacs/colour", "sepia");
    file.setValue("pacs/tls", "yes");
    file.setValue("pacs/verify", "echo");
    file.setValue("pacs/commit port", "70000");
    const PacsSettings odd = pacsui::ReadPacsSettings(store);
    QCOMPARE(odd.verify, QString("find"));
    QCOMPARE(odd.commitPort, 0);
    QCOMPARE(odd.port, 104);
    QCOMPARE(odd.kind, QString("image"));
    QCOMPARE(odd.colour, QString("rgb"));
    QCOMPARE(odd.tls, false);
  }

  void fieldChecks_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("called");
    QTest::addColumn<QString>("calling");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("field");
    const int none = int(PacsField::None);
    QTest::newRow("all good") << "127.0.0.1" << 104 << "ORTHANC" << "PELMORA" << "image" << none;
    QTest::newRow("16 characters and spaces") << "h" << 65535 << "ABCDEFGHIJKLMNOP" << "MY AE" << "pdf" << none;
    QTest::newRow("no host") << "  " << 104 << "A" << "B" << "image" << int(PacsField::Host);
    QTest::newRow("port 0") << "h" << 0 << "A" << "B" << "image" << int(PacsField::Port);
    QTest::newRow("port too high") << "h" << 65536 << "A" << "B" << "image" << int(PacsField::Port);
    QTest::newRow("called empty") << "h" << 104 << "" << "B" << "image" << int(PacsField::CalledAet);
    QTest::newRow("called only spaces") << "h" << 104 << "   " << "B" << "image" << int(PacsField::CalledAet);
    QTest::newRow("called 17 characters") << "h" << 104 << "ABCDEFGHIJKLMNOPQ" << "B" << "image"
                                          << int(PacsField::CalledAet);
    QTest::newRow("called backslash") << "h" << 104 << "A\\B" << "B" << "image" << int(PacsField::CalledAet);
    QTest::newRow("calling not ASCII") << "h" << 104 << "A" << QString::fromUtf8("KL\u00c4R") << "image"
                                       << int(PacsField::CallingAet);
    QTest::newRow("calling control") << "h" << 104 << "A" << "B\tC" << "image" << int(PacsField::CallingAet);
    QTest::newRow("unknown kind") << "h" << 104 << "A" << "B" << "tiff" << int(PacsField::Kind);
  }
  void fieldChecks() {
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, called);
    QFETCH(QString, calling);
    QFETCH(QString, kind);
    QFETCH(int, field);
    const PacsSettings v = Address(host, port, called, calling, kind);
    QString problem;
    QCOMPARE(int(pacsui::CheckPacsSettings(v, &problem)), field);
    QCOMPARE(problem.isEmpty(), field == int(PacsField::None));
  }

  // The rules pelmora-send follows for --tls, --ca, --cert and --key, in
  // the dialog's words; nothing is checked with TLS off.
  void tlsChecks_data() { AddTlsRows(); }
  void tlsChecks() {
    QFETCH(QString, ca);
    QFETCH(QString, cert);
    QFETCH(QString, key);
    QFETCH(int, field);
    QFETCH(QString, message);
    PacsSettings v = WithTls(ca, cert, key);
    QString problem;
    QCOMPARE(int(pacsui::CheckPacsSettings(v, &problem)), field);
    QCOMPARE(problem.isEmpty(), message.isEmpty());
    if (!message.isEmpty()) QVERIFY2(problem.startsWith(Expected(message)), qPrintable(problem));
    v.tls = false;
    QCOMPARE(int(pacsui::CheckPacsSettings(v, &problem)), int(PacsField::None));
  }

  // The dialog: the file fields follow the check box, Send with a fault
  // shows the message and leaves the dialog open at the faulty field, and
  // the values reach Values() as set.
  void dialogStopsAtTheFaultyTlsField_data() { AddTlsRows(); }
  void dialogStopsAtTheFaultyTlsField() {
    QFETCH(QString, ca);
    QFETCH(QString, cert);
    QFETCH(QString, key);
    QFETCH(int, field);
    QFETCH(QString, message);
    CSendDialog dialog("arterial.kxr", "/j/send-journal.sqlite");
    PacsSettings v = WithTls(ca, cert, key);
    v.tls = false;
    dialog.SetValues(v);
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.caEdit, dialog.certEdit, dialog.keyEdit,
                                                      dialog.caBrowse, dialog.certBrowse, dialog.keyBrowse})
      QVERIFY(!w->isEnabled());
    dialog.tlsBox->setChecked(true);
    QVERIFY(dialog.caEdit->isEnabled() && dialog.keyBrowse->isEnabled());
    const PacsSettings shown = dialog.Values();
    QVERIFY(shown.tls);
    QCOMPARE(shown.caFile, v.caFile);
    QCOMPARE(shown.certFile, v.certFile);
    QCOMPARE(shown.keyFile, v.keyFile);

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString warning = PressSend(dialog);
    if (field == int(PacsField::None)) {
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QVERIFY(warning.isEmpty());
      return;
    }
    QVERIFY(dialog.isVisible());
    QVERIFY2(warning.startsWith(Expected(message)), qPrintable(warning));
    QLineEdit* const faulty = field == int(PacsField::CaFile)     ? dialog.caEdit
                              : field == int(PacsField::CertFile) ? dialog.certEdit
                                                                  : dialog.keyEdit;
    QCOMPARE(dialog.focusWidget(), faulty);
  }

  // The verification as pelmora-send's --verify and --commit-port: the port
  // field is used (and checked) only with Storage Commitment, and kept
  // otherwise; Send without a port stops at that field.
  void verificationAndTheCommitPort() {
    PacsSettings v = Address("127.0.0.1", 104, "ORTHANC", "PELMORA", "image");
    struct Case {
      const char* verify;
      int commitPort;
      PacsField field;
    } const cases[] = {
        {"find", 0, PacsField::None},         {"none", 0, PacsField::None},
        {"commit", 11113, PacsField::None},   {"commit", 0, PacsField::CommitPort},
        {"commit", 65536, PacsField::CommitPort}, {"echo", 11113, PacsField::Verify},
    };
    for (const Case& c : cases) {
      v.verify = c.verify;
      v.commitPort = c.commitPort;
      QString problem;
      QCOMPARE(int(pacsui::CheckPacsSettings(v, &problem)), int(c.field));
    }
    QCOMPARE(pacsui::VerifyOf(v), pelmora::exchange::VerifyMode::kFind);  // "echo"

    CSendDialog dialog("arterial.kxr", "/j/send-journal.sqlite");
    v.verify = "none";
    v.commitPort = 11113;
    dialog.SetValues(v);
    QVERIFY(!dialog.commitPortBox->isEnabled());
    QCOMPARE(dialog.Values().commitPort, 11113);  // kept for the next time
    dialog.verifyList->setCurrentIndex(dialog.verifyList->findData(QStringLiteral("commit")));
    QVERIFY(dialog.commitPortBox->isEnabled());
    dialog.commitPortBox->setValue(0);
    QCOMPARE(dialog.commitPortBox->text(), QString("none"));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString warning = PressSend(dialog);
    QVERIFY(dialog.isVisible());
    QVERIFY2(warning.startsWith("Storage Commitment needs the port"), qPrintable(warning));
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.commitPortBox));
    dialog.commitPortBox->setValue(104);
    const PacsSettings chosen = dialog.Values();
    QCOMPARE(chosen.verify, QString("commit"));
    QCOMPARE(chosen.commitPort, 104);
    QCOMPARE(pacsui::VerifyOf(chosen), pelmora::exchange::VerifyMode::kCommit);
  }

  void summaryNamesEveryFailure() {
    const auto result = [](SendOutcome outcome, const char* reason = "") {
      ReportResult r;
      r.outcome = outcome;
      r.reason = reason;
      return r;
    };
    QStringList reports;
    SendSummary s;
    reports << "/a/ok.kxr" << "/a/old.kxr" << "/a/bad.kxr" << "/a/refused.kxr";
    s.results = {result(SendOutcome::kSentAndVerified), result(SendOutcome::kAlreadyVerified),
                 result(SendOutcome::kFailed, "not a valid report (status 104)"),
                 result(SendOutcome::kFailed, "0xA700 (out of resources)")};
    s.results[0].warnings = {"the exam date cannot be read"};
    s.sentAndVerified = 1, s.alreadyVerified = 1, s.failed = 2;
    pacsui::SummaryMessage m = pacsui::MakeSummaryMessage(reports, s, "/j/send-journal.sqlite");
    QVERIFY(!m.complete);
    QVERIFY2(m.text.startsWith("Found 4, already verified 1, sent and verified 1, failed 2."), qPrintable(m.text));
    QVERIFY(m.text.contains("/a/bad.kxr: not a valid report (status 104)\n/a/refused.kxr: 0xA700 (out of resources)"));
    QVERIFY(m.text.endsWith("Journal: /j/send-journal.sqlite"));
    QVERIFY(m.details.contains("/a/ok.kxr: warning: the exam date cannot be read"));

    // Many failures: the first ones in the text, all of them in the details.
    reports.clear();
    s = {};
    for (int i = 0; i < pacsui::kFailuresShown + 3; ++i) {
      reports << QString("/a/%1.kxr").arg(i);
      s.results.push_back(result(SendOutcome::kFailed, "connection refused"));
    }
    s.failed = s.results.size();
    m = pacsui::MakeSummaryMessage(reports, s, "j");
    QVERIFY(m.text.contains(QString("/a/%1.kxr: connection refused\nand 3 more").arg(pacsui::kFailuresShown - 1)));
    QCOMPARE(m.details.count('\n'), pacsui::kFailuresShown + 2);

    // Cancelled: the reports left are counted, not listed one by one.
    reports = QStringList{"/a/1.kxr", "/a/2.kxr"};
    s = {};
    s.results = {result(SendOutcome::kSentAndVerified), result(SendOutcome::kNotAttempted, "interrupted")};
    s.sentAndVerified = 1, s.notAttempted = 1, s.interrupted = true;
    m = pacsui::MakeSummaryMessage(reports, s, "j");
    QVERIFY(!m.complete);
    QVERIFY2(m.text.startsWith("Found 2, already verified 0, sent and verified 1, failed 0, not sent 1.\n\nCancelled"),
             qPrintable(m.text));
    QVERIFY(m.details.isEmpty());

    s = {};
    s.results = {result(SendOutcome::kNotAttempted, "association rejected")};
    s.notAttempted = 1, s.fatal = "association rejected: called AE title not recognised";
    m = pacsui::MakeSummaryMessage({"/a/1.kxr"}, s, "j");
    QVERIFY(m.text.contains("Stopped: association rejected: called AE title not recognised"));

    s = {};
    s.results = {result(SendOutcome::kAlreadyVerified)};
    s.alreadyVerified = 1;
    m = pacsui::MakeSummaryMessage({"/a/1.kxr"}, s, "j");
    QVERIFY(m.complete);
    QVERIFY(m.details.isEmpty());
  }

  // Cancel while reports are being converted: the window stays open and the
  // program keeps running its events until the job has finished that step;
  // the other reports are left untouched for the next send.
  void cancelWaitsForTheStepInProgress() {
    QTemporaryDir dir;
    std::vector<std::string> reports;
    for (int i = 0; i < 3; ++i) {
      const std::string path = dir.filePath(QString("r%1.kxr").arg(i)).toStdString();
      std::ofstream(path) << "report " << i;
      reports.push_back(path);
    }
    pelmora::exchange::SendJournal journal;
    QVERIFY(journal.Open(dir.filePath("journal.sqlite").toStdString()).ok());

    std::atomic<bool> converting{false}, release{false};
    pelmora::exchange::SendJobOptions options;
    options.address.host = "127.0.0.1";
    options.address.port = 9;  // never reached: the conversion fails
    options.address.calledAet = "NONE";
    options.convert = [&](const std::vector<uint8_t>&, pelmora::exchange::ConvertedReport&) {
      converting.store(true);
      while (!release.load()) QThread::msleep(5);
      return pelmora::Status::Error("not a valid report (status 104)");
    };
    CSendProgressDlg progress(reports, journal, options);
    bool stayedOpen = false, cancelDisabled = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
      if (!converting.load()) return;
      poll.stop();
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&progress, &escape);
      progress.close();
      stayedOpen = progress.isVisible() && progress.Running();
      cancelDisabled = !progress.cancelButton->isEnabled();
      release.store(true);
    });
    poll.start();
    QCOMPARE(progress.exec(), int(QDialog::Accepted));
    QVERIFY(stayedOpen);
    QVERIFY(cancelDisabled);
    QVERIFY(!progress.Running());
    // The conversions in progress when Cancel came (the pool converts on
    // every processor) finish and are recorded; the others are left.
    const SendSummary& s = progress.Summary();
    QVERIFY(s.interrupted);
    QVERIFY(s.failed >= 1);
    QCOMPARE(s.failed + s.notAttempted, size_t(3));
    QCOMPARE(s.results[0].reason, std::string("not a valid report (status 104)"));
    QCOMPARE(progress.bar->value(), int(s.failed));  // the reports left are not done
    const auto rows = journal.All();
    QCOMPARE(rows.size(), s.failed);
    QCOMPARE(rows[0].path, reports[0]);
    QCOMPARE(rows[0].state, pelmora::exchange::JournalState::kFailed);
  }

  void durations_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0:00";
    QTest::newRow("rounded") << 41.6 << "0:42";
    QTest::newRow("minutes") << 65.0 << "1:05";
    QTest::newRow("hours") << 3909.0 << "1:05:09";
  }
  void durations() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(CSendProgressDlg::FormatDuration(seconds), text);
  }
};

QTEST_MAIN(SendTest)
#include "send_test.moc"
