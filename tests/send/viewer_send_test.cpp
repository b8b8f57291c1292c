// SPDX-License-Identifier: Apache-2.0
// The viewer's Send to PACS command against a real Orthanc: the values come
// from the settings group "pacs" through the dialog to the send job, as a
// clinic's workstation keeps them: TLS (an Orthanc that speaks only DICOM
// over TLS) and the verification chosen in the dialog.
#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exchange/pacs/dicom_converter.h"
#include "pelmora/render.h"
#include "send/pacs_settings.h"
#include "send/send_command.h"
#include "send/send_dialog.h"
#include "tests/send/orthanc_server.h"
#include "support/temp_folder.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// The command without a user: the dialog is taken as it was filled from the
// settings, the progress window runs, the summary or error is kept.
class UnattendedHost : public pacsui::SendHost {
 public:
  explicit UnattendedHost(fs::path folder, std::string journal = "journal.sqlite")
      : folder_(std::move(folder)), journal_(std::move(journal)) {}

  QWidget* DialogParent() const override { return nullptr; }
  std::unique_ptr<QSettings> OpenSendSettings() override {
    return std::make_unique<QSettings>(QString::fromStdString((folder_ / "settings.ini").string()),
                                       QSettings::IniFormat);
  }
  pacsui::JobSetup SendSetup() const override {
    pacsui::JobSetup setup;
    setup.converter = [](const QString&, const QString&) {
      exchange::DicomOptions options;
      options.folders = DefaultDataFolders();
      return exchange::MakeDicomConverter(options);
    };
    setup.associations = 1;
    setup.retries = 0;
    setup.journal = QString::fromStdString((folder_ / journal_).string());
    return setup;
  }
  int RunSendDialog(CSendDialog& dialog) override {
    shown = dialog.Values();
    if (choose) choose(dialog);
    return QDialog::Accepted;
  }
  void ShowSendSummary(const pacsui::SummaryMessage& message) override { summary = message; }
  void ShowSendError(const QString& text) override { error = text; }

  pacsui::PacsSettings shown;
  std::function<void(CSendDialog&)> choose;  // what the user changes in the dialog
  pacsui::SummaryMessage summary;
  QString error;

 private:
  fs::path folder_;
  std::string journal_;
};

class ViewerSendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "viewer_send_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);  // offscreen, from the test's environment
  }
  // The application goes with the suite, so that what it set up (fonts among
  // it) is released before the leak check at exit.
  static void TearDownTestSuite() { delete qApp; }
  void SetUp() override {
    temp_.emplace("pelmora-viewer-send");
    folder_ = temp_->path();
    fs::create_directories(folder_ / "certs");
    fs::create_directories(folder_ / "other");
    std::string error;
    ASSERT_TRUE(MakeCertificates((folder_ / "certs").string(), error)) << error;
    ASSERT_TRUE(MakeCertificates((folder_ / "other").string(), error)) << error;
    server_ = std::make_unique<OrthancServer>((folder_ / "pacs").string());
  }
  // Orthanc speaking only DICOM over TLS.
  void StartTlsServer() {
    std::string error;
    const std::string certs = (folder_ / "certs").string();
    ASSERT_TRUE(server_->Start(error, {certs + "/server.pem", certs + "/server.key", certs + "/ca.pem"})) << error;
  }
  void TearDown() override {
    server_.reset();
    temp_.reset();
  }

  // The settings a user left in the dialog, TLS with the files given.
  void StoreSettings(UnattendedHost& host, const std::string& ca, const std::string& cert, const std::string& key,
                     const std::string& serverName = "") {
    pacsui::PacsSettings v;
    v.host = "127.0.0.1";
    v.port = server_->DicomPort();
    v.calledAet = OrthancServer::kAet;
    v.callingAet = OrthancServer::kCallingAet;
    v.tls = true;
    v.caFile = QString::fromStdString(ca);
    v.certFile = QString::fromStdString(cert);
    v.keyFile = QString::fromStdString(key);
    v.tlsServerName = QString::fromStdString(serverName);
    std::unique_ptr<QSettings> file = host.OpenSendSettings();
    settings::Store store(*file);
    pacsui::WritePacsSettings(store, v);
  }

  std::string Cert(const char* name) const { return (folder_ / "certs" / name).string(); }

  std::optional<TempFolder> temp_;  // removed after the server has stopped
  fs::path folder_;
  std::unique_ptr<OrthancServer> server_;
};

TEST_F(ViewerSendTest, SendsOverTlsWithTheCertificatesOfTheSettings) {
  StartTlsServer();
  const QString report = QStringLiteral(PELMORA_SAMPLES_DIR "/venous.kxr");
  UnattendedHost host(folder_);
  StoreSettings(host, Cert("ca.pem"), Cert("client.pem"), Cert("client.key"));
  const auto summary = pacsui::RunSendCommand(host, {report});
  ASSERT_TRUE(summary) << host.error.toStdString();
  EXPECT_TRUE(host.shown.tls);
  EXPECT_EQ(host.shown.keyFile.toStdString(), Cert("client.key"));
  EXPECT_EQ(summary->sentAndVerified, 1u) << host.summary.text.toStdString();
  EXPECT_TRUE(host.summary.complete) << host.summary.text.toStdString();
  EXPECT_EQ(server_->Received().size(), 1u);
}

TEST_F(ViewerSendTest, WrongCertificatesAreRefusedWithTheReason) {
  StartTlsServer();
  const QString report = QStringLiteral(PELMORA_SAMPLES_DIR "/venous.kxr");
  const std::string missing = (folder_ / "certs" / "missing.pem").string();
  struct Case {
    std::string ca, cert, key, serverName;
    std::string error;                 // shown before the job, nothing sent; or empty
    std::vector<std::string> summary;  // each in the summary of a job that sent nothing (%1: the PACS's port)
  };
  const Case cases[] = {
      // A CA that did not sign the PACS's certificate: the handshake fails,
      // which stops the job at once.
      {(folder_ / "other" / "ca.pem").string(), Cert("client.pem"), Cert("client.key"), "", "",
       {"Stopped: cannot connect to 127.0.0.1:%1: TLS error: certificate verify failed"}},
      // The certificate is for 127.0.0.1; the field names another host.
      {Cert("ca.pem"), Cert("client.pem"), Cert("client.key"), "pacs.example.org", "",
       {"Stopped: the PACS's certificate is for 127.0.0.1, not for pacs.example.org"}},
      // Without our certificate the PACS, which asks for one, hangs up: said
      // at once, with the likely cause. How the hang-up reads depends on
      // timing ("Peer aborted Association" or "Connection reset by peer").
      {Cert("ca.pem"), "", "", "", "",
       {"Stopped: cannot connect to 127.0.0.1:%1: ",
        "(likely cause: the PACS wants a client certificate, and none was given)"}},
      {missing, "", "", "", "Cannot read the CA certificates file " + missing + ": No such file or directory.", {}},
      {Cert("ca.pem"), Cert("client.pem"), "", "", "The certificate and the private key go together.", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ca + " | " + c.cert + " | " + c.key);
    UnattendedHost host(folder_);
    StoreSettings(host, c.ca, c.cert, c.key, c.serverName);
    const auto summary = pacsui::RunSendCommand(host, {report});
    EXPECT_EQ(host.shown.tlsServerName.toStdString(), c.serverName);
    if (!c.error.empty()) {
      EXPECT_FALSE(summary);
      EXPECT_EQ(host.error.toStdString(), c.error);
      continue;
    }
    ASSERT_TRUE(summary) << host.error.toStdString();
    EXPECT_EQ(summary->sentAndVerified, 0u);
    EXPECT_FALSE(host.summary.complete);
    for (const std::string& part : c.summary)
      EXPECT_TRUE(host.summary.text.contains(
          QString::fromStdString(part).replace(QStringLiteral("%1"), QString::number(server_->DicomPort()))))
          << part << " in: " << host.summary.text.toStdString();
  }
  EXPECT_EQ(server_->Received().size(), 0u);
}

// The verification chosen in the dialog reaches the job: an Orthanc that
// refuses our queries but answers Storage Commitment stops a job that asks
// by C-FIND, verifies by commitment, and with none takes the report as sent.
TEST_F(ViewerSendTest, TheVerificationChosenInTheDialogIsTheJobs) {
  const int answers = FreePort();
  server_->SetCallerPort(answers);
  server_->RefuseQueries();
  std::string error;
  ASSERT_TRUE(server_->Start(error)) << error;
  const QString report = QStringLiteral(PELMORA_SAMPLES_DIR "/venous.kxr");
  struct Case {
    const char* verify;
    size_t verified, notVerified;
    const char* text;  // in the summary
  } const cases[] = {
      {"find", 0, 0, "Stopped: "},
      {"commit", 1, 0, "sent and verified 1"},
      {"none", 0, 1, "sent, not verified 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verify);
    UnattendedHost host(folder_, std::string(c.verify) + ".sqlite");  // each job asks afresh
    {
      pacsui::PacsSettings v;
      v.host = "127.0.0.1";
      v.port = server_->DicomPort();
      v.calledAet = OrthancServer::kAet;
      v.callingAet = OrthancServer::kCallingAet;
      std::unique_ptr<QSettings> file = host.OpenSendSettings();
      settings::Store store(*file);
      pacsui::WritePacsSettings(store, v);
    }
    host.choose = [&](CSendDialog& dialog) {
      dialog.verifyList->setCurrentIndex(dialog.verifyList->findData(QString::fromLatin1(c.verify)));
      dialog.commitPortBox->setValue(answers);
    };
    const auto summary = pacsui::RunSendCommand(host, {report});
    ASSERT_TRUE(summary) << host.error.toStdString();
    EXPECT_EQ(summary->sentAndVerified, c.verified) << host.summary.text.toStdString();
    EXPECT_EQ(summary->sentNotVerified, c.notVerified) << host.summary.text.toStdString();
    EXPECT_TRUE(host.summary.text.contains(QLatin1String(c.text))) << host.summary.text.toStdString();
    // Kept for the next send.
    std::unique_ptr<QSettings> file = host.OpenSendSettings();
    EXPECT_EQ(file->value("pacs/verify").toString().toStdString(), c.verify);
    EXPECT_EQ(file->value("pacs/commit port").toInt(), answers);
  }
}

}  // namespace
}  // namespace pelmora::testing
