// SPDX-License-Identifier: Apache-2.0
// The send job against a real Orthanc: verification, reruns that send
// nothing twice, a server lost half-way, refusals, and DICOM over TLS.
#include "exchange/pacs/send_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <map>
#include <set>
#include <thread>

#include "support/archive_maker.h"
#include "support/bitmap_reader.h"
#include "tests/send/fake_converter.h"
#include "tests/send/fake_pacs.h"
#include "tests/send/orthanc_server.h"
#include "support/temp_folder.h"

namespace pelmora::exchange {
namespace {

namespace fs = std::filesystem;
using testing::OrthancServer;

class SendJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.emplace("pelmora-send-job");
    folder_ = temp_->path();
    server_ = std::make_unique<OrthancServer>((folder_ / "pacs").string());
    PrepareProcessForNetwork();
  }
  void TearDown() override {
    server_.reset();
    temp_.reset();
  }

  // Without an argument the certificate is empty, which means plain DICOM.
  void StartServer(const testing::OrthancTls& tls = {}) {
    std::string error;
    ASSERT_TRUE(server_->Start(error, tls)) << error;
  }

  // first sets both the numbering and the random seed, so a test that needs further, different
  // reports passes another first number. All of them go into the same archive folder.
  std::vector<std::string> MakeReports(int count, int first = 1) {
    testing::ArchiveOptions a;
    a.count = count;
    a.firstNumber = first;
    a.seed = uint32_t(first);
    std::vector<std::string> paths;
    for (const testing::ArchiveEntry& e : testing::MakeArchive((folder_ / "archive").string(), a))
      paths.push_back((folder_ / "archive" / e.file).string());
    return paths;
  }

  // Reads the port at the time of the call, so the server must have been started before: until
  // then the port is 0. No retries by default, so that a failure shows at once; tests that need
  // them raise the number.
  SendJobOptions Options(int associations = 4) {
    SendJobOptions o;
    o.address.host = "127.0.0.1";
    o.address.port = server_->DicomPort();
    o.address.calledAet = OrthancServer::kAet;
    o.address.callingAet = OrthancServer::kCallingAet;
    o.address.timeoutSeconds = 10;
    o.convert = testing::FakeConvert;
    o.associations = associations;
    o.retries = 0;
    o.retryWaitSeconds = 0.1;
    return o;
  }

  // The journal object lives only for this call. Successive runs share nothing but the file, as
  // separate starts of the program would.
  SendSummary Run(const std::vector<std::string>& reports, const SendJobOptions& options) {
    SendJournal journal;
    Status s = journal.Open((folder_ / "journal.sqlite").string());
    EXPECT_TRUE(s.ok()) << s.reason();
    return RunSendJob(reports, journal, options);
  }

  // Eight reports to a PACS at port whose every step would wait for the
  // whole timeout (60 s), stopped after half a second: the job ends within
  // moments, nothing sent.
  void StopHalfASecondIn(int port) {
    const std::vector<std::string> reports = MakeReports(8);
    SendJobOptions options = Options(2);
    options.address.port = port;
    options.address.timeoutSeconds = 60;
    std::atomic<bool> stop{false};
    options.stop = &stop;
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      stop.store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    const SendSummary summary = Run(reports, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stopper.join();
    EXPECT_LT(seconds, 10.0);  // far below the timeout
    EXPECT_TRUE(summary.interrupted);
    EXPECT_EQ(summary.notAttempted, reports.size());
  }

  std::vector<JournalEntry> Journal() {
    SendJournal journal;
    EXPECT_TRUE(journal.Open((folder_ / "journal.sqlite").string()).ok());
    return journal.All();
  }

  // Picks the number out of the JSON text without a parser: from "CountInstances" : 40 it takes
  // what follows the colon, and stoul skips the space and stops after the digits. A missing key
  // gives 0.
  size_t InstancesHeld() {
    std::string body;
    EXPECT_TRUE(server_->Get("/statistics", body));
    const auto at = body.find("\"CountInstances\"");
    return at == std::string::npos ? 0 : std::stoul(body.substr(body.find(':', at) + 1));
  }

  // How often each SOP Instance UID reached the server.
  std::map<std::string, int> ReceivedCounts() {
    std::map<std::string, int> counts;
    for (const std::string& uid : server_->Received()) ++counts[uid];
    return counts;
  }

  std::optional<testing::TempFolder> temp_;  // removed after the server has stopped
  fs::path folder_;
  std::unique_ptr<OrthancServer> server_;
};

TEST_F(SendJobTest, SendsVerifiesAndRerunsWithoutSendingTwice) {
  StartServer();
  std::vector<std::string> reports = MakeReports(40);
  const std::string invalid = (folder_ / "archive" / "notareport.kxr").string();
  testing::WriteFile(invalid, std::vector<uint8_t>(200, 'x'));
  reports.push_back(invalid);

  SendSummary first = Run(reports, Options());
  EXPECT_EQ(first.sentAndVerified, 40u);
  EXPECT_EQ(first.failed, 0u);
  EXPECT_EQ(first.notReports, 1u);
  EXPECT_TRUE(first.Complete());
  EXPECT_EQ(first.results.back().outcome, SendOutcome::kNotAReport);
  EXPECT_EQ(first.results.back().reason, "not a valid report");
  EXPECT_EQ(InstancesHeld(), 40u);
  EXPECT_EQ(server_->Received().size(), 40u);

  // Unchanged: nothing goes out again.
  SendSummary second = Run(reports, Options());
  EXPECT_EQ(second.alreadyVerified, 40u);
  EXPECT_EQ(second.sentAndVerified, 0u);
  EXPECT_EQ(server_->Received().size(), 40u);

  // One report rewritten with other bytes, one only touched.
  std::vector<uint8_t> changed = testing::ReportBytes(testing::PlanArchive({.count = 1, .seed = 99})[0], false);
  testing::WriteFile(reports[0], changed);
  const fs::file_time_type stamp = fs::last_write_time(reports[1]);
  fs::last_write_time(reports[1], stamp + std::chrono::seconds(5));
  SendSummary third = Run(reports, Options());
  EXPECT_EQ(third.sentAndVerified, 1u);
  EXPECT_TRUE(third.results[0].changed);
  EXPECT_EQ(third.alreadyVerified, 39u);
  EXPECT_EQ(InstancesHeld(), 41u);  // the old object stays; the new one joins it
  for (const auto& [uid, count] : ReceivedCounts()) EXPECT_EQ(count, 1) << uid;

  // The object sent before the change is kept in the history.
  {
    SendJournal journal;
    ASSERT_TRUE(journal.Open((folder_ / "journal.sqlite").string()).ok());
    const std::vector<JournalEntry> history = journal.History(DestinationKey(Options().address), "image", reports[0]);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].state, JournalState::kVerified);
    std::optional<JournalEntry> now;
    ASSERT_TRUE(journal.Find(DestinationKey(Options().address), "image", reports[0], now).ok());
    ASSERT_TRUE(now);
    EXPECT_NE(history[0].identity.sopInstanceUid, now->identity.sopInstanceUid);
    EXPECT_EQ(ReceivedCounts().count(history[0].identity.sopInstanceUid), 1u);
  }

  std::map<std::string, JournalState> states;
  for (const JournalEntry& e : Journal()) states[e.path] = e.state;
  EXPECT_EQ(states[invalid], JournalState::kFailed);
  EXPECT_EQ(states[reports[0]], JournalState::kVerified);
}

// The server dies half-way. Either it comes back while the job is still
// trying (the same run finishes), or the job gives up and a rerun finishes
// it. Every object ends up held once; only those in flight at the kill may
// have arrived twice.
TEST_F(SendJobTest, ServerKilledHalfWay) {
  struct Case {
    const char* name;
    int retries;
    bool restartDuringRun;
  };
  for (const Case& c : {Case{"gives up, rerun finishes", 0, false}, Case{"waits it out", 10, true}}) {
    SCOPED_TRACE(c.name);
    server_ = std::make_unique<OrthancServer>((folder_ / c.name / "pacs").string());
    fs::remove(folder_ / "journal.sqlite");
    StartServer();
    const std::vector<std::string> reports = MakeReports(150, c.restartDuringRun ? 1000 : 1);
    SendJobOptions options = Options(4);
    options.retries = c.retries;

    // The kill comes while the job runs; a job that ends first (it failed
    // at the start) lets the thread end too, and the test says so.
    std::atomic<bool> runEnded{false}, killed{false};
    std::thread killer([&] {
      while (server_->Received().size() < 50) {
        if (runEnded.load()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      server_->Kill();
      killed.store(true);
      if (c.restartDuringRun) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::string error;
        EXPECT_TRUE(server_->Start(error)) << error;
      }
    });
    SendSummary first = Run(reports, options);
    runEnded.store(true);
    killer.join();
    ASSERT_TRUE(killed.load()) << "the job ended before the server was killed";
    if (c.restartDuringRun) {
      EXPECT_EQ(first.sentAndVerified, reports.size());
    } else {
      EXPECT_GT(first.notAttempted, 0u);
      EXPECT_NE(first.fatal.find("the PACS at 127.0.0.1:" + std::to_string(server_->DicomPort()) +
                                 " cannot be reached: "),
                std::string::npos)
          << first.fatal;
      EXPECT_NE(first.fatal.find(std::to_string(first.notAttempted) + " reports not sent; run again to finish"),
                std::string::npos)
          << first.fatal;
      std::string error;
      ASSERT_TRUE(server_->Start(error)) << error;
      SendSummary second = Run(reports, options);
      EXPECT_EQ(second.failed, 0u);
      EXPECT_EQ(second.alreadyVerified + second.sentAndVerified, reports.size());
    }
    EXPECT_EQ(InstancesHeld(), reports.size());
    int twice = 0;
    const std::map<std::string, int> counts = ReceivedCounts();
    EXPECT_EQ(counts.size(), reports.size());
    for (const auto& [uid, count] : counts) twice += count > 1;
    EXPECT_LE(twice, options.associations);
    for (const JournalEntry& e : Journal()) EXPECT_EQ(e.state, JournalState::kVerified) << e.path;
  }
}

// A destination that refuses, or cannot be reached when the tries are
// spent, stops the job with the reason; the journal is left as it was.
TEST_F(SendJobTest, UnusableDestinationsStopTheJobWithTheReason) {
  StartServer();
  const std::vector<std::string> reports = MakeReports(6);
  struct Case {
    const char* name;
    std::string calledAet, callingAet;
    int port;
    const char* reason;
  };
  const int nobody = testing::FreePort();
  for (const Case& c : {Case{"unknown called AE title", "NOBODY", OrthancServer::kCallingAet, server_->DicomPort(),
                             "association rejected: "},
                        Case{"calling AE title not allowed", OrthancServer::kAet, "STRANGER", server_->DicomPort(),
                             "Calling AE Title Not Recognized"},
                        Case{"nothing listening", OrthancServer::kAet, OrthancServer::kCallingAet, nobody,
                             "cannot be reached: cannot connect to 127.0.0.1:"}}) {
    SCOPED_TRACE(c.name);
    fs::remove(folder_ / "journal.sqlite");
    SendJobOptions options = Options(2);
    options.address.calledAet = c.calledAet;
    options.address.callingAet = c.callingAet;
    options.address.port = c.port;
    options.retries = 1;
    const SendSummary summary = Run(reports, options);
    EXPECT_EQ(summary.notAttempted, reports.size());
    EXPECT_NE(summary.fatal.find(c.reason), std::string::npos) << summary.fatal;
    EXPECT_TRUE(Journal().empty());
  }
  EXPECT_EQ(server_->Received().size(), 0u);
  EXPECT_EQ(InstancesHeld(), 0u);
}

TEST_F(SendJobTest, TlsWithCertificatesOnBothSides) {
  std::string error;
  const std::string certs = (folder_ / "certs").string();
  fs::create_directories(certs);
  ASSERT_TRUE(testing::MakeCertificates(certs, error)) << error;
  StartServer({certs + "/server.pem", certs + "/server.key", certs + "/ca.pem"});
  const std::vector<std::string> reports = MakeReports(5);

  SendJobOptions options = Options(2);
  // The order is: TLS on, CA file, client certificate, client key.
  options.address.tls = {true, certs + "/ca.pem", certs + "/client.pem", certs + "/client.key"};
  EXPECT_EQ(Run(reports, options).sentAndVerified, reports.size());
  EXPECT_EQ(InstancesHeld(), reports.size());

  // A server certificate that our CA did not sign, no client certificate,
  // or no TLS at all: nothing is sent.
  const std::string other = (folder_ / "other").string();
  fs::create_directories(other);
  // A second call makes a CA with a key of its own, so other/ca.pem cannot vouch for the server's
  // certificate.
  ASSERT_TRUE(testing::MakeCertificates(other, error)) << error;
  // Fresh reports are needed: the first five are verified in the journal, and a run over them
  // would have nothing to send.
  std::vector<std::string> more = MakeReports(3, 100);
  for (TlsSettings tls : {TlsSettings{true, other + "/ca.pem", certs + "/client.pem", certs + "/client.key"},
                          TlsSettings{true, certs + "/ca.pem", "", ""}, TlsSettings{}}) {
    SCOPED_TRACE(tls.caFile + " " + tls.certFile);
    options.address.tls = tls;
    options.retries = 0;
    const SendSummary summary = Run(more, options);
    EXPECT_EQ(summary.failed + summary.notAttempted, more.size());
  }
  // A certificate that does not verify stops the job at once, as a refusal
  // does, instead of being retried like a network failure.
  options.address.tls = {true, other + "/ca.pem", certs + "/client.pem", certs + "/client.key"};
  // Retries are allowed here on purpose, so that stopping at once is the job's own decision and
  // not the result of having none left.
  options.retries = 3;
  options.retryWaitSeconds = 0.1;
  const SendSummary untrusted = Run(more, options);
  EXPECT_NE(untrusted.fatal.find("certificate verify failed"), std::string::npos) << untrusted.fatal;
  EXPECT_EQ(untrusted.sentAndVerified, 0u);
  // Still the five objects of the first run: none of the refused connections left anything on the
  // server.
  EXPECT_EQ(InstancesHeld(), reports.size());
}

// A PACS that cannot be reached is the destination's failure, not each
// report's: all workers wait the same back-off, and when the tries are spent
// the job stops, the journal untouched.
TEST_F(SendJobTest, UnreachablePacsBacksOffOnceForAllWorkers) {
  const std::vector<std::string> reports = MakeReports(60);
  SendJobOptions options = Options(4);
  options.address.port = testing::FreePort();
  options.retries = 3;
  options.retryWaitSeconds = 0.05;
  std::vector<double> waits;
  options.onWait = [&](double seconds, const std::string& reason) {
    if (seconds > 0) waits.push_back(seconds);
    EXPECT_TRUE(seconds == 0 || reason.find("cannot connect") != std::string::npos) << reason;
  };
  const SendSummary summary = Run(reports, options);
  EXPECT_EQ(waits, (std::vector<double>{0.05, 0.1, 0.2}));
  EXPECT_EQ(summary.notAttempted, reports.size());
  EXPECT_NE(summary.fatal.find("the PACS at 127.0.0.1:" + std::to_string(options.address.port) +
                               " cannot be reached: cannot connect"),
            std::string::npos)
      << summary.fatal;
  EXPECT_NE(summary.fatal.find("; 60 reports not sent; run again to finish"), std::string::npos) << summary.fatal;
  EXPECT_TRUE(Journal().empty());
}

// A stop request ends the job within moments, also while a read waits for
// an answer that would take the whole timeout to give up on.
TEST_F(SendJobTest, StopEndsAReadThatWaits) {
  testing::FakePacs silent(testing::FakePacs::Kind::kSilent);
  ASSERT_TRUE(silent.Ok());
  StopHalfASecondIn(silent.Port());
}

// A host that never answers the connect (every SYN dropped): the connect
// waits for its timeout, but a stop ends it at once.
TEST_F(SendJobTest, StopEndsAConnectThatWaits) {
  testing::FakePacs dropping(testing::FakePacs::Kind::kDroppingSyns);
  ASSERT_TRUE(dropping.Ok());
  {
    PacsAddress address;
    address.host = "127.0.0.1";
    address.port = dropping.Port();
    address.calledAet = "PACS";
    address.timeoutSeconds = 1;
    PacsConnection connection(address);
    const Status opened = connection.Open();
    EXPECT_EQ(opened.kind(), StatusKind::kUnavailable) << opened.reason();
    EXPECT_NE(opened.reason().find("cannot connect to 127.0.0.1:" + std::to_string(dropping.Port()) +
                                   ": no answer within 1 s"),
              std::string::npos)
        << opened.reason();
  }
  StopHalfASecondIn(dropping.Port());
}

// A query answered by an endless stream of pending answers is cut off after
// the answers it can need, and the job stops: no retry mends such a PACS.
TEST_F(SendJobTest, EndlessAnswersToAQueryAreCutOff) {
  testing::FakePacs endless(testing::FakePacs::Kind::kEndlessFind);
  const std::vector<std::string> reports = MakeReports(3);
  SendJobOptions options = Options(1);  // batches of one report
  options.address.port = endless.Port();
  options.address.calledAet = testing::FakePacs::kAet;
  options.retries = 3;
  const SendSummary summary = Run(reports, options);
  EXPECT_NE(summary.fatal.find("the PACS sent more than " + std::to_string(QueryAnswerLimit(1)) +
                               " answers to a query for 1 instance"),
            std::string::npos)
      << summary.fatal;
  EXPECT_EQ(summary.sentAndVerified, 0u);
  EXPECT_LT(endless.Answers(), 5000);  // what the socket buffers took before the cut, not millions
}

// A PACS that takes objects but ends every query from our AE title: said at
// once with the likely cause, instead of every batch being retried.
TEST_F(SendJobTest, PacsThatRefusesQueriesStopsTheJobAtOnce) {
  server_->RefuseQueries();
  StartServer();
  const std::vector<std::string> reports = MakeReports(20);
  SendJobOptions options = Options(2);
  options.retries = 5;
  options.retryWaitSeconds = 30;  // a retry would keep the test waiting
  int waits = 0;
  options.onWait = [&](double seconds, const std::string&) { waits += seconds > 0; };
  const SendSummary summary = Run(reports, options);
  EXPECT_EQ(waits, 0);
  EXPECT_NE(summary.fatal.find("does not allow queries from AE title PELMORA"), std::string::npos) << summary.fatal;
  EXPECT_NE(summary.fatal.find("--verify"), std::string::npos) << summary.fatal;
  EXPECT_EQ(summary.sentAndVerified, 0u);
}

// Verification by Storage Commitment: the PACS answers on an association
// of its own, and an object it does not keep is named.
TEST_F(SendJobTest, VerifiesByStorageCommitment) {
  const int answers = testing::FreePort();
  server_->SetCallerPort(answers);
  const std::vector<std::string> reports = MakeReports(12);
  std::optional<JournalEntry> dropped;
  {
    ConvertedReport c;
    ASSERT_TRUE(testing::FakeConvert(testing::ReadFileBytes(reports[3]), c).ok());
    server_->DropPatient(c.identity.patientId);
  }
  StartServer();
  SendJobOptions options = Options(2);
  options.verify = VerifyMode::kCommit;
  options.address.commitPort = answers;
  const SendSummary summary = Run(reports, options);
  EXPECT_EQ(summary.sentAndVerified, reports.size() - 1) << summary.fatal;
  EXPECT_EQ(summary.results[3].outcome, SendOutcome::kFailed);
  EXPECT_EQ(summary.results[3].reason, "the PACS took it but does not commit to keeping it");

  // Without a port for the answers it cannot be used, and says why.
  options.address.commitPort = 0;
  fs::remove(folder_ / "journal.sqlite");
  const SendSummary without = Run(MakeReports(2, 50), options);
  EXPECT_NE(without.fatal.find("needs the port where the PACS sends its answers"), std::string::npos) << without.fatal;
}

// The PACS's certificate must name the host (or the name given for it): its
// subject alternative names first, the common name only without them. A
// certificate of our CA for another host is refused with both names.
TEST_F(SendJobTest, TlsChecksTheServersName) {
  struct Case {
    const char* names;       // the server certificate's subject alternative names
    const char* commonName;  // and its common name
    const char* host;
    const char* serverName;  // given for the host, or empty
    const char* refusal;     // empty: accepted
  };
  const Case cases[] = {
      {"DNS:evil.example.org", "evil.example.org", "127.0.0.1", "",
       "the PACS's certificate is for evil.example.org, not for 127.0.0.1"},
      {"DNS:evil.example.org", "127.0.0.1", "127.0.0.1", "", "is for evil.example.org, not for 127.0.0.1"},
      {"DNS:localhost", "localhost", "localhost", "", ""},
      {"IP:127.0.0.1", "pacs", "127.0.0.1", "", ""},
      {"DNS:pacs.example.org", "pacs", "127.0.0.1", "pacs.example.org", ""},
      {"DNS:pacs.example.org", "pacs", "127.0.0.1", "other.example.org",
       "is for pacs.example.org, not for other.example.org"},
      {"", "localhost", "localhost", "", ""},  // no alternative names: the common name counts
      {"", "evil.example.org", "localhost", "", "is for evil.example.org, not for localhost"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.names) + " / " + c.commonName + " for " + c.host + " " + c.serverName);
    const std::string certs = (folder_ / ("certs" + std::to_string(n))).string();
    fs::create_directories(certs);
    std::string error;
    ASSERT_TRUE(testing::MakeCertificates(certs, error, c.names, c.commonName)) << error;
    server_ = std::make_unique<OrthancServer>((folder_ / ("pacs" + std::to_string(n))).string());
    StartServer({certs + "/server.pem", certs + "/server.key", certs + "/ca.pem"});
    const std::vector<std::string> reports = MakeReports(2, 1 + 10 * n++);
    SendJobOptions options = Options(1);
    options.address.host = c.host;
    options.address.tls = {true, certs + "/ca.pem", certs + "/client.pem", certs + "/client.key", c.serverName};
    const SendSummary summary = Run(reports, options);
    if (c.refusal[0] == 0) {
      EXPECT_EQ(summary.sentAndVerified, reports.size()) << summary.fatal;
      continue;
    }
    EXPECT_NE(summary.fatal.find(c.refusal), std::string::npos) << summary.fatal;
    EXPECT_EQ(summary.sentAndVerified, 0u);
    EXPECT_EQ(server_->Received().size(), 0u);
  }
}

}  // namespace
}  // namespace pelmora::exchange
