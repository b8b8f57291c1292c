// SPDX-License-Identifier: Apache-2.0
// The same archive sent to several DICOM implementations, each started here
// on 127.0.0.1 with a configuration of its own: Orthanc as it comes, Orthanc
// refusing RLE Lossless, Orthanc with its index in PostgreSQL, DCMTK's
// dcmqrscp (store and C-FIND) and storescp (store only, uncompressed only).
// Each must hold every report exactly once, and a rerun sends nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcistrmb.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "exchange/dicom/dicom_object.h"
#include "support/archive_maker.h"
#include "support/bitmap_reader.h"
#include "tests/send/dcmtk_server.h"
#include "tests/send/orthanc_server.h"
#include "tests/send/postgres_cluster.h"
#include "support/temp_folder.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kReports = 200;

class SendPeersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    suiteTemp_ = new TempFolder("pelmora-send-peers");
    suiteFolder_ = new fs::path(suiteTemp_->path());
    // PostgreSQL, run as another user when the tests run as root, must reach
    // its folder from the root down.
    fs::permissions(*suiteFolder_, fs::perms(0755));
    ArchiveOptions a;
    a.count = kReports;
    a.fullReports = true;
    MakeArchive((*suiteFolder_ / "archive").string(), a);
  }
  static void TearDownTestSuite() {
    delete suiteFolder_;
    delete suiteTemp_;
  }
  void SetUp() override {
    folder_ = *suiteFolder_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_);
  }

  struct Run {
    int exit = -1;
    std::string err;
  };
  // pelmora-send to a destination (its options), with the archive.
  Run SendTo(std::vector<std::string> destination, const std::vector<std::string>& more) {
    std::vector<std::string> args{PELMORA_SEND_PATH};
    args.insert(args.end(), destination.begin(), destination.end());
    args.insert(args.end(), {"--journal", (folder_ / "journal.sqlite").string(), "--retries", "1", "--retry-wait",
                             "0.1", "-q", "--recursive"});
    args.insert(args.end(), more.begin(), more.end());
    args.push_back((*suiteFolder_ / "archive").string());
    Run run;
    run.exit = RunProgram(args, nullptr, &run.err);
    return run;
  }
  Run Send(int port, const char* aet, const std::vector<std::string>& more) {
    return SendTo({"--host", "127.0.0.1", "--port", std::to_string(port), "--called-aet", aet}, more);
  }

  // The whole archive reaches the peer, then a rerun finds it verified.
  // received() is what the peer got so far, one SOP Instance UID per C-STORE.
  template <typename Received>
  void SendTwice(int port, const char* aet, const std::vector<std::string>& more, Received received) {
    SendTwiceTo({"--host", "127.0.0.1", "--port", std::to_string(port), "--called-aet", aet}, more, received);
  }
  // sent: how the first run counts them; done: how the rerun does.
  template <typename Received>
  void SendTwiceTo(const std::vector<std::string>& destination, const std::vector<std::string>& more,
                   Received received, const std::string& sent = "sent and verified " + std::to_string(kReports),
                   const std::string& done = "already verified " + std::to_string(kReports)) {
    const Run first = SendTo(destination, more);
    EXPECT_EQ(first.exit, 0) << first.err;
    EXPECT_NE(first.err.find(sent), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("failed 0"), std::string::npos) << first.err;
    std::map<std::string, int> counts;
    for (const std::string& uid : received()) ++counts[uid];
    EXPECT_EQ(counts.size(), size_t(kReports));
    for (const auto& [uid, count] : counts) EXPECT_EQ(count, 1) << uid;

    const Run again = SendTo(destination, more);
    EXPECT_EQ(again.exit, 0) << again.err;
    EXPECT_NE(again.err.find(done), std::string::npos) << again.err;
    EXPECT_EQ(received().size(), size_t(kReports));
  }

  // Orthanc as configured by setUp, holding the archive once; its objects'
  // transfer syntax is expected.
  void SendToOrthanc(OrthancServer& server, const std::string& expectedSyntax,
                     std::vector<std::string> more = {"-j", "4"}) {
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    SendTwice(server.DicomPort(), OrthancServer::kAet, more, [&] { return server.Received(); });
    std::string body;
    ASSERT_TRUE(server.Get("/statistics", body));
    EXPECT_NE(body.find("\"CountInstances\" : " + std::to_string(kReports)), std::string::npos) << body;
    ASSERT_TRUE(server.Get("/instances", body));
    const size_t quote = body.find('"');
    ASSERT_NE(quote, std::string::npos) << body;
    const std::string id = body.substr(quote + 1, body.find('"', quote + 1) - quote - 1);
    ASSERT_TRUE(server.Get("/instances/" + id + "/metadata/TransferSyntax", body));
    EXPECT_EQ(body, expectedSyntax);
    // Its own web viewer shows an RGB page (a PALETTE COLOR page it answers with 415).
    if (std::find(more.begin(), more.end(), "palette") == more.end())
      EXPECT_TRUE(server.Get("/instances/" + id + "/preview", body));
  }

  static TempFolder* suiteTemp_;
  static fs::path* suiteFolder_;
  fs::path folder_;
};

TempFolder* SendPeersTest::suiteTemp_ = nullptr;
fs::path* SendPeersTest::suiteFolder_ = nullptr;

TEST_F(SendPeersTest, Orthanc) {
  OrthancServer server((folder_ / "pacs").string());
  SendToOrthanc(server, UID_RLELosslessTransferSyntax);
}

// A PACS that takes only uncompressed images gets them decoded. (Palette
// pages: 7.6 MB each uncompressed, a third of RGB, for the test's disk.)
TEST_F(SendPeersTest, OrthancRefusingRle) {
  OrthancServer server((folder_ / "pacs").string());
  server.AddConfiguration("\"RleTransferSyntaxAccepted\": false");
  SendToOrthanc(server, UID_LittleEndianExplicitTransferSyntax, {"-j", "4", "--colour", "palette"});
}

TEST_F(SendPeersTest, OrthancWithItsIndexInPostgreSql) {
  const std::string plugin = "/usr/share/orthanc/plugins/libOrthancPostgreSQLIndex.so";
  if (::access(plugin.c_str(), R_OK) != 0) GTEST_SKIP() << plugin << " is not installed (orthanc-postgresql)";
  PostgresCluster cluster((folder_ / "postgres").string());
  std::string error;
  bool unavailable = false;
  if (!cluster.Start(error, unavailable)) {
    if (unavailable) GTEST_SKIP() << "PostgreSQL cannot run here: " << error;
    FAIL() << error;
  }
  OrthancServer server((folder_ / "pacs").string());
  server.AddPlugin(plugin);
  server.AddConfiguration("\"PostgreSQL\": {\"EnableIndex\": true, \"EnableStorage\": false, \"Host\": \"" +
                          cluster.SocketFolder() + "\", \"Port\": " + std::to_string(cluster.Port()) +
                          ", \"Database\": \"postgres\", \"Username\": \"" + cluster.User() +
                          "\", \"Password\": \"\", \"Lock\": false}");
  SendToOrthanc(server, UID_RLELosslessTransferSyntax);
  // The index is in the cluster: the plugin is loaded (Orthanc does not
  // start when the plugin cannot reach its database).
  std::string plugins;
  ASSERT_TRUE(server.Get("/plugins", plugins));
  EXPECT_NE(plugins.find("postgresql-index"), std::string::npos) << plugins;
}

constexpr const char* kDicomWebPlugin = "/usr/share/orthanc/plugins/libOrthancDicomWeb.so";

// Orthanc's DICOMweb plugin: STOW-RS in batches on four connections, QIDO-RS to verify.
TEST_F(SendPeersTest, OrthancDicomWeb) {
  if (::access(kDicomWebPlugin, R_OK) != 0) GTEST_SKIP() << kDicomWebPlugin << " is not installed (orthanc-dicomweb)";
  OrthancServer server((folder_ / "pacs").string());
  server.AddPlugin(kDicomWebPlugin);
  server.AddConfiguration("\"DicomWeb\": {\"Enable\": true, \"Root\": \"/dicom-web/\"}");
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  SendTwiceTo({"--stow", server.BaseUrl() + "/dicom-web"}, {"-j", "4"}, [&] { return server.Received(); });
  std::string body;
  ASSERT_TRUE(server.Get("/statistics", body));
  EXPECT_NE(body.find("\"CountInstances\" : " + std::to_string(kReports)), std::string::npos) << body;
}

// Over HTTPS (a proxy in front of Orthanc) with the clinic's CA and basic credentials from a file or the
// environment; wrong credentials and a certificate the system does not
// trust stop the job at once, with nothing stored.
TEST_F(SendPeersTest, OrthancDicomWebOverHttpsWithCredentials) {
  if (::access(kDicomWebPlugin, R_OK) != 0) GTEST_SKIP() << kDicomWebPlugin << " is not installed (orthanc-dicomweb)";
  const std::string certs = (folder_ / "certs").string();
  fs::create_directories(certs);
  std::string error;
  ASSERT_TRUE(MakeCertificates(certs, error)) << error;
  {
    std::ofstream both(certs + "/server-both.pem");
    both << std::ifstream(certs + "/server.pem").rdbuf() << std::ifstream(certs + "/server.key").rdbuf();
  }
  OrthancServer server((folder_ / "pacs").string());
  server.AddPlugin(kDicomWebPlugin);
  server.AddConfiguration("\"DicomWeb\": {\"Enable\": true, \"Root\": \"/dicom-web/\"}");
  server.ConfigureHttp({"pelmora", "s3cret"});
  ASSERT_TRUE(server.Start(error)) << error;
  TlsProxy https;
  ASSERT_TRUE(https.Start(certs + "/server-both.pem", server.HttpPort(), error)) << error;
  const std::string url = "https://127.0.0.1:" + std::to_string(https.Port()) + "/dicom-web";
  const std::string report = (*suiteFolder_ / "archive" / "00000001.kxr").string();
  const std::string good = (folder_ / "good").string(), bad = (folder_ / "bad").string();
  std::ofstream(good) << "pelmora:s3cret\n";
  std::ofstream(bad) << "pelmora:guess\n";
  const auto send = [&](std::vector<std::string> args, const std::string& env = "") {
    std::vector<std::string> argv{"/usr/bin/env", "-u", "PELMORA_STOW_TOKEN", "-u", "PELMORA_STOW_BASIC"};
    if (!env.empty()) argv.push_back(env);
    argv.insert(argv.end(), {PELMORA_SEND_PATH, "--stow", url, "--journal", (folder_ / "journal.sqlite").string(),
                             "--retries", "1", "--retry-wait", "0.1", "-q"});
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(report);
    Run run;
    run.exit = RunProgram(argv, nullptr, &run.err);
    return run;
  };
  struct Case {
    std::vector<std::string> args;
    std::string env;
    std::string message;
  } const refused[] = {
      {{"--ca", certs + "/ca.pem", "--basic-auth-file", bad}, "", "answered HTTP 401"},
      {{"--ca", certs + "/ca.pem"}, "", "the credentials are missing or not accepted"},
      {{"--basic-auth-file", good}, "", "cannot reach the archive at " + url},  // the system's CAs
      {{"--ca", certs + "/ca.pem", "--basic-auth-file", (folder_ / "missing").string()}, "",
       "cannot read the credentials file"},
  };
  for (const Case& c : refused) {
    const Run run = send(c.args, c.env);
    EXPECT_EQ(run.exit, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_TRUE(server.Received().empty());
  const Run fromFile = send({"--ca", certs + "/ca.pem", "--basic-auth-file", good});
  EXPECT_EQ(fromFile.exit, 0) << fromFile.err;
  EXPECT_NE(fromFile.err.find("sent and verified 1"), std::string::npos) << fromFile.err;
  const Run fromEnvironment =
      send({"--ca", certs + "/ca.pem", "--journal", (folder_ / "other.sqlite").string()}, "PELMORA_STOW_BASIC=pelmora:s3cret");
  EXPECT_EQ(fromEnvironment.exit, 0) << fromEnvironment.err;
  EXPECT_NE(fromEnvironment.err.find("sent and verified 1"), std::string::npos) << fromEnvironment.err;
  std::string body;
  ASSERT_TRUE(server.Get("/statistics", body));
  EXPECT_NE(body.find("\"CountInstances\" : 1"), std::string::npos) << body;  // the same instance both times
}

// dcmqrscp's processes, one per association, name their files from the
// clock and race each other when two store at the same moment: one
// association, and the batches keep it busy.
TEST_F(SendPeersTest, DcmtkQueryRetrieveScp) {
  DcmtkServer server(DcmtkServer::Kind::kQueryRetrieveScp, (folder_ / "pacs").string());
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  SendTwice(server.Port(), DcmtkServer::kAet, {"-j", "1"}, [&] {
    std::vector<std::string> uids = server.HeldInstances();
    // Each C-STORE leaves a file; the log counts them too.
    EXPECT_EQ(server.StoreRequests(), uids.size());
    return uids;
  });
}

// storescp answers no query: sent, not verified, and each object once
// (palette pages, which it keeps uncompressed: a third of RGB).
TEST_F(SendPeersTest, DcmtkStoreScp) {
  DcmtkServer server(DcmtkServer::Kind::kStoreScp, (folder_ / "pacs").string());
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  SendTwiceTo({"--host", "127.0.0.1", "--port", std::to_string(server.Port()), "--called-aet", DcmtkServer::kAet},
              {"-j", "4", "--verify", "none", "--colour", "palette"},
              [&] {
                std::vector<std::string> uids = server.HeldInstances();
                EXPECT_EQ(server.StoreRequests(), uids.size());
                return uids;
              },
              "sent, not verified " + std::to_string(kReports), "already verified " + std::to_string(kReports));
}

// storescp with its defaults takes uncompressed transfer syntaxes only; it
// answers no query, so what it got is read from its files.
TEST_F(SendPeersTest, DcmtkStoreScpGetsTheImageUncompressed) {
  DcmtkServer server(DcmtkServer::Kind::kStoreScp, (folder_ / "pacs").string());
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  const std::string report = (*suiteFolder_ / "archive" / "00000001.kxr").string();
  std::string err;
  RunProgram({PELMORA_SEND_PATH, "--host", "127.0.0.1", "--port", std::to_string(server.Port()), "--called-aet",
              DcmtkServer::kAet, "--journal", (folder_ / "journal.sqlite").string(), "--retries", "0", "-q", report},
             nullptr, &err);
  EXPECT_EQ(err.find("C-STORE failed"), std::string::npos) << err;
  ASSERT_EQ(server.StoreRequests(), 1u) << err;
  const std::vector<std::string> files = server.Files();
  ASSERT_EQ(files.size(), 1u);
  DcmRLEDecoderRegistration::registerCodecs();
  DcmFileFormat format;
  ASSERT_TRUE(format.loadFile(files[0].c_str()).good());
  EXPECT_EQ(format.getDataset()->getOriginalXfer(), EXS_LittleEndianExplicit);
  const Uint8* pixels = nullptr;
  unsigned long count = 0;
  ASSERT_TRUE(format.getDataset()->findAndGetUint8Array(DCM_PixelData, pixels, &count).good());
  EXPECT_EQ(count, 2400ul * 3150ul * 3);  // RGB
  OFString planar;
  ASSERT_TRUE(format.getDataset()->findAndGetOFString(DCM_PlanarConfiguration, planar).good());
  EXPECT_EQ(planar, "0");  // colour by pixel, as the header says
  // The pixels are the object's own, decoded.
  std::vector<uint8_t> object;
  ASSERT_TRUE(exchange::MakeDicomFile(ReadFileBytes(report), {}, object, nullptr).ok());
  DcmInputBufferStream in;
  in.setBuffer(object.data(), offile_off_t(object.size()));
  in.setEos();
  DcmFileFormat made;
  made.transferInit();
  ASSERT_TRUE(made.read(in).good());
  made.transferEnd();
  ASSERT_TRUE(made.getDataset()->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).good());
  const Uint8* want = nullptr;
  unsigned long wantCount = 0;
  ASSERT_TRUE(made.getDataset()->findAndGetUint8Array(DCM_PixelData, want, &wantCount).good());
  ASSERT_EQ(wantCount, count);
  EXPECT_TRUE(std::equal(pixels, pixels + count, want));
}

}  // namespace
}  // namespace pelmora::testing
