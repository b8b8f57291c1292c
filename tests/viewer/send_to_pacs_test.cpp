// SPDX-License-Identifier: Apache-2.0
// Send to PACS from the viewer against a real PACS (Orthanc on 127.0.0.1,
// started and stopped here), offscreen: the active report, then the selected
// rows of a results window, with the dialog's values set as a user would
// type them. The server's REST API tells what arrived; the journal in the
// default place tells what the viewer recorded.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/pelmora_app.h"
#include "archive/result_row.h"
#include "exchange/pacs/send_journal.h"
#include "frames/child_frame.h"
#include "resources/command_ids.h"
#include "search/result_view.h"
#include "search/search_result_doc.h"
#include "send/send_dialog.h"
#include "tests/send/orthanc_server.h"

namespace {

using pelmora::testing::OrthancServer;

// Replaces the dialog and message boxes so that a send runs with no user: the override fills the
// dialog in, the others record what would have been shown. The tests read these lists after each
// command.
class TestApp : public CPelmoraApp {
 public:
  int dicomPort = 0;
  QList<pacsui::SummaryMessage> summaries;
  QStringList errors, messages;
  QString dialogHeading;

  // Accepted is what a user's confirmation would return, so the send goes ahead with the values
  // set here.
  int RunSendDialog(CSendDialog& dialog) override {
    // What the user types; the calling AE title stays as proposed.
    dialog.hostEdit->setText(" 127.0.0.1 ");
    dialog.portBox->setValue(dicomPort);
    dialog.calledEdit->setText(OrthancServer::kAet);
    return QDialog::Accepted;
  }
  void ShowSendSummary(const pacsui::SummaryMessage& message) override { summaries.append(message); }
  void ShowSendError(const QString& text) override { errors.append(text); }
  void ShowMessage(const QString& text, MessageIcon) override { messages.append(text); }

 protected:
  void RegisterWithDesktop() override {}
};

// A failed request gives an empty array, which parses to no instances, so the caller's count check
// fails.
QByteArray Get(const OrthancServer& server, const char* uri) {
  std::string body;
  if (!server.Get(uri, body)) return {};
  return QByteArray::fromStdString(body);
}

}  // namespace

class SendToPacsTest : public QObject {
  Q_OBJECT
 private:
  // Declared before server_ and so destroyed after it: the server's folder lies inside this one.
  QTemporaryDir dir_;
  std::unique_ptr<OrthancServer> server_;
  QString samples_ = QStringLiteral(PELMORA_SAMPLES);

  // The port and send settings are in place before InitInstance. Null means that it failed, so
  // callers check the pointer first.
  std::unique_ptr<TestApp> Start() {
    auto app = std::make_unique<TestApp>();
    app->dicomPort = server_->DicomPort();
    app->sendSetup.associations = 2;
    app->sendSetup.retries = 1;
    // A short wait keeps a retry from holding up the test.
    app->sendSetup.retryWaitSeconds = 0.1;
    if (!app->InitInstance({})) return nullptr;
    return app;
  }

  // Reads the journal from disk through an object of its own, not through the application. If it
  // cannot be opened the list is empty, and the callers' comparisons fail.
  std::vector<pelmora::exchange::JournalEntry> Journal() {
    pelmora::exchange::SendJournal journal;
    if (!journal.Open(pelmora::exchange::DefaultJournalPath()).ok()) return {};
    return journal.All();
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // The journal's default place is in the user's data folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath("data")));
    server_ = std::make_unique<OrthancServer>(dir_.filePath("pacs").toStdString());
    std::string error;
    // When this fails, Qt Test skips the test slots, so none runs without a server.
    QVERIFY2(server_->Start(error), error.c_str());
  }
  void cleanupTestCase() { server_.reset(); }

  void sendsTheActiveReportOnce() {
    auto app = Start();
    QVERIFY(app);
    const QString report = dir_.filePath("arterial.kxr");
    QVERIFY(QFile::copy(samples_ + "/arterial.kxr", report));
    QVERIFY(app->OpenDocumentFile(report));
    app->MainFrame()->UpdateCmdUI();
    QVERIFY(app->MainFrame()->Action(cmd::FileSendToPacs)->isEnabled());

    QVERIFY(app->MainFrame()->RouteCommand(cmd::FileSendToPacs));
    QVERIFY2(app->errors.isEmpty(), qPrintable(app->errors.join('\n')));
    QCOMPARE(app->summaries.size(), 1);
    QVERIFY2(app->summaries[0].text.startsWith("Found 1, already verified 0, sent and verified 1, failed 0."),
             qPrintable(app->summaries[0].text));
    QVERIFY(app->summaries[0].complete);

    // The PACS holds the object the journal names, taken once.
    const auto rows = Journal();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(QString::fromStdString(rows[0].path), QFileInfo(report).canonicalFilePath());
    QCOMPARE(rows[0].state, pelmora::exchange::JournalState::kVerified);
    QCOMPARE(rows[0].kind, std::string("image;colour=rgb"));  // the kind and what else makes the object
    QCOMPARE(server_->Received(), std::vector<std::string>{rows[0].identity.sopInstanceUid});
    const QJsonArray instances = QJsonDocument::fromJson(Get(*server_, "/instances?expand")).array();
    QCOMPARE(instances.size(), 1);
    QCOMPARE(instances[0].toObject()["MainDicomTags"].toObject()["SOPInstanceUID"].toString(),
             QString::fromStdString(rows[0].identity.sopInstanceUid));

    // The values typed are kept for the next time, in a group of their own.
    {
      QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Holvard", "Pelmora");
      QCOMPARE(store.value("pacs/host").toString(), QString("127.0.0.1"));
      QCOMPARE(store.value("pacs/port").toInt(), server_->DicomPort());
      QCOMPARE(store.value("pacs/called AE title").toString(), QString(OrthancServer::kAet));
      QCOMPARE(store.value("pacs/calling AE title").toString(), QString("PELMORA"));
    }

    // Again: verified before and unchanged, so nothing goes over the network.
    QVERIFY(app->MainFrame()->RouteCommand(cmd::FileSendToPacs));
    QCOMPARE(app->summaries.size(), 2);
    QVERIFY2(app->summaries[1].text.startsWith("Found 1, already verified 1, sent and verified 0, failed 0."),
             qPrintable(app->summaries[1].text));
    QCOMPARE(server_->Received().size(), size_t(1));
    app->ExitInstance();
  }

  void sendsTheSelectedResults() {
    auto app = Start();
    QVERIFY(app);
    const QString folder = dir_.filePath("archive") + "/";
    QVERIFY(QDir().mkpath(folder));
    for (const char* name : {"venous.kxr", "spectral.kxr", "upper.kxr"})
      QVERIFY(QFile::copy(samples_ + "/" + name, folder + name));
    {
      QFile notes(folder + "notes.kxr");
      QVERIFY(notes.open(QIODevice::WriteOnly));
      notes.write("not a report");
    }
    CSearchResultDoc* doc = app->CreateSearchResultsDocument();
    CViewResult* list = doc->ResultView();
    for (const char* name : {"venous.kxr", "notes.kxr", "spectral.kxr", "upper.kxr"}) {
      pelmora::ResultRow row;
      row.folder = folder;
      row.file = name;
      list->AppendRow(row);
    }
    app->MainFrame()->UpdateCmdUI();
    QVERIFY(!app->MainFrame()->Action(cmd::FileSendToPacs)->isEnabled());  // nothing selected yet
    list->setFocus();
    list->selectRow(0);
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    app->MainFrame()->UpdateCmdUI();
    QVERIFY(app->MainFrame()->Action(cmd::FileSendToPacs)->isEnabled());

    const size_t before = server_->Received().size();
    QVERIFY(app->MainFrame()->RouteCommand(cmd::FileSendToPacs));
    QCOMPARE(app->summaries.size(), 1);
    const pacsui::SummaryMessage& m = app->summaries[0];
    QVERIFY2(m.text.startsWith("Found 3, already verified 0, sent and verified 2, failed 0, not reports 1."),
             qPrintable(m.text));
    QVERIFY(m.complete);  // every report is verified; the file that is not one is named
    // The report that is not one is named with the reason, and never sent.
    const QString notes = QDir::toNativeSeparators(QFileInfo(folder + "notes.kxr").canonicalFilePath());
    QVERIFY2(m.text.contains("\n" + notes + ": not a report: "), qPrintable(m.text));
    QCOMPARE(server_->Received().size(), before + 2);
    QStringList verified;
    for (const auto& row : Journal()) {
      const QString path = QString::fromStdString(row.path);
      QVERIFY2(!path.endsWith("spectral.kxr"), "an unselected row was sent");
      if (!path.startsWith(QFileInfo(folder).canonicalFilePath())) continue;
      if (row.state == pelmora::exchange::JournalState::kVerified) verified << QFileInfo(path).fileName();
      if (path.endsWith("notes.kxr")) QCOMPARE(row.state, pelmora::exchange::JournalState::kFailed);
    }
    verified.sort();
    QCOMPARE(verified, (QStringList{"upper.kxr", "venous.kxr"}));
    app->ExitInstance();
  }
};

QTEST_MAIN(SendToPacsTest)
#include "send_to_pacs_test.moc"
