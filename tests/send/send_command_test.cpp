// SPDX-License-Identifier: Apache-2.0
// pelmora-send as a clinic's IT runs it, against a real Orthanc: the samples
// arrive once each with the right patient and the exact page; a generated
// archive survives the sender being killed half-way; bad set-ups are named
// before anything is sent.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <map>
#include <thread>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcistrmb.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "page/page_files.h"
#include "page/read_report.h"
#include "pelmora/render.h"
#include "support/archive_maker.h"
#include "tests/send/orthanc_server.h"
#include "support/temp_folder.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// One instance as the server gives it back through its REST API. id is Orthanc's own identifier,
// used in the request paths, and not the SOP Instance UID that keys the map from Holdings().
// pixels stays empty unless the caller asked for it and the pixel data could be read.
struct Held {
  std::string id, name, patientId, studyDate, photometric;
  std::vector<uint8_t> pixels;  // decoded, top-down rows
};

class SendCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.emplace("pelmora-send-cli");
    folder_ = temp_->path();
    server_ = std::make_unique<OrthancServer>((folder_ / "pacs").string());
    std::string error;
    ASSERT_TRUE(server_->Start(error)) << error;
    DcmRLEDecoderRegistration::registerCodecs();
  }
  void TearDown() override {
    server_.reset();
    temp_.reset();
  }

  std::vector<std::string> Command(std::vector<std::string> more) { return Command(*server_, std::move(more)); }
  // The extra arguments come after the defaults, and tests repeat options such as --port,
  // --journal or --retries to replace a default. They count on the later value winning, so more
  // must stay at the end.
  std::vector<std::string> Command(const OrthancServer& server, std::vector<std::string> more) {
    std::vector<std::string> args{PELMORA_SEND_PATH,
                                  "--host", "127.0.0.1", "--port", std::to_string(server.DicomPort()),
                                  "--called-aet", OrthancServer::kAet, "--journal", (folder_ / "journal.sqlite").string(),
                                  "--retries", "1", "--retry-wait", "0.1"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // Every instance the server holds, by SOP Instance UID; with pixels when asked.
  std::map<std::string, Held> Holdings(bool pixels) {
    // Failures here are EXPECTs because gtest's ASSERT macros need a function that returns void; a
    // failed request therefore marks the test as failed but the loop goes on.
    std::map<std::string, Held> held;
    std::string body;
    EXPECT_TRUE(server_->Get("/instances", body));
    const QJsonDocument list = QJsonDocument::fromJson(QByteArray::fromStdString(body));
    for (const auto& value : list.array()) {
      Held h;
      h.id = value.toString().toStdString();
      EXPECT_TRUE(server_->Get("/instances/" + h.id + "/simplified-tags", body));
      // A tag the object lacks reads as an empty string here, so the comparisons in the tests fail
      // plainly instead of crashing.
      const QJsonObject tags = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
      h.name = tags["PatientName"].toString().toStdString();
      h.patientId = tags["PatientID"].toString().toStdString();
      h.studyDate = tags["StudyDate"].toString().toStdString();
      h.photometric = tags["PhotometricInterpretation"].toString().toStdString();
      if (pixels) {
        EXPECT_TRUE(server_->Get("/instances/" + h.id + "/file", body));
        DcmInputBufferStream in;
        // The stream reads straight from body, so body must stay unchanged until format.read() is
        // done; the next request overwrites it.
        in.setBuffer(body.data(), offile_off_t(body.size()));
        // Tells the parser that no more data will follow. Without it, DCMTK could report that it
        // waits for more input instead of finishing the read.
        in.setEos();
        DcmFileFormat format;
        format.transferInit();
        EXPECT_TRUE(format.read(in).good());
        format.transferEnd();
        DcmDataset* d = format.getDataset();
        // Compressed pixel data is kept as encapsulated fragments; it has to be converted to an
        // uncompressed form before it can be fetched as one byte array.
        EXPECT_TRUE(d->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).good());
        const Uint8* data = nullptr;
        unsigned long count = 0;
        // data points into memory owned by the dataset, which ends with this iteration, hence the
        // copy.
        if (d->findAndGetUint8Array(DCM_PixelData, data, &count).good()) h.pixels.assign(data, data + count);
      }
      // Two instances with the same UID would fall into one entry, so the size of the map counts
      // distinct UIDs. Arrivals are counted with Received() instead.
      held[tags["SOPInstanceUID"].toString().toStdString()] = std::move(h);
    }
    return held;
  }

  std::optional<testing::TempFolder> temp_;  // removed after the server has stopped
  fs::path folder_;
  std::unique_ptr<OrthancServer> server_;
};

// The colour page as the renderer makes it, rows top-down, as RGB.
std::vector<uint8_t> PageTopDown(const std::string& report) {
  std::vector<uint8_t> bytes, raster(size_t(kPageWidth) * kPageHeight);
  const Status read = page::ReadReport(report, bytes);
  EXPECT_TRUE(read.ok()) << read.reason();
  EXPECT_EQ(RenderPage(raster.data(), bytes.data(), uint32_t(bytes.size()), 1), kStatusOk);
  std::vector<uint8_t> page;
  page.reserve(raster.size() * 3);
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x) {
      const page::Rgb c = page::kColorPalette[raster[size_t(kPageHeight - 1 - y) * kPageWidth + size_t(x)]];
      page.insert(page.end(), {c.red, c.green, c.blue});
    }
  return page;
}

TEST_F(SendCommandTest, SamplesArriveOnceWithTheirPatientAndTheExactPage) {
  std::string out, err;
  ASSERT_EQ(RunProgram(Command({PELMORA_SAMPLES_DIR}), &out, &err), 0) << err;
  std::vector<std::string> samples;
  for (const auto& e : fs::directory_iterator(PELMORA_SAMPLES_DIR))
    if (e.path().extension() == ".kxr") samples.push_back(e.path().string());
  EXPECT_NE(err.find("sent and verified " + std::to_string(samples.size())), std::string::npos) << err;
  for (const std::string& s : samples) EXPECT_NE(out.find(fs::canonical(s).string() + "\t"), std::string::npos) << s;

  const std::map<std::string, Held> held = Holdings(true);
  ASSERT_EQ(held.size(), samples.size());
  EXPECT_EQ(server_->Received().size(), samples.size());
  std::vector<std::vector<uint8_t>> pages;
  for (const std::string& s : samples) pages.push_back(PageTopDown(s));
  for (const auto& [uid, h] : held) {
    SCOPED_TRACE(uid);
    EXPECT_EQ(h.photometric, "RGB");
    EXPECT_EQ(std::count(pages.begin(), pages.end(), h.pixels), 1);  // exactly one sample's page
  }
  const auto arterial = std::find_if(held.begin(), held.end(), [&](const auto& p) {
    return p.second.pixels == PageTopDown(std::string(PELMORA_SAMPLES_DIR) + "/arterial.kxr");
  });
  ASSERT_NE(arterial, held.end());
  EXPECT_FALSE(arterial->second.name.empty());

  // A rerun finds them verified and sends nothing.
  ASSERT_EQ(RunProgram(Command({"-q", PELMORA_SAMPLES_DIR}), &out, &err), 0) << err;
  EXPECT_NE(err.find("already verified " + std::to_string(samples.size())), std::string::npos) << err;
  EXPECT_EQ(server_->Received().size(), samples.size());
}

// "Last, First" becomes "Last^First"; other names stand as written.
std::string DicomName(const std::string& name) {
  // For "Last, First" the comma is at 4, so the result is the first 4 characters, "^", and the
  // rest from 6. Only the first ", " is replaced: "A, B, C" gives "A^B, C".
  const auto comma = name.find(", ");
  return comma == std::string::npos ? name : name.substr(0, comma) + "^" + name.substr(comma + 2);
}

TEST_F(SendCommandTest, ArchiveSurvivesTheSenderKilledHalfWay) {
  ArchiveOptions a;
  a.count = 200;
  a.fullReports = true;
  const std::string archive = (folder_ / "archive").string();
  const std::vector<ArchiveEntry> entries = MakeArchive(archive + "/sub", a);

  // Interrupted with Ctrl+C once, killed outright the second time.
  const std::string log = (folder_ / "sender.log").string();
  for (const auto& [signal, after] : {std::pair{SIGINT, size_t(30)}, std::pair{SIGKILL, size_t(100)}}) {
    ProgramOptions options;
    options.argv = Command({"-q", "-j", "4", "--recursive", archive});
    options.log = log;
    options.truncateLog = true;
    Program sender;
    std::string error;
    ASSERT_TRUE(sender.Start(std::move(options), error)) << error;
    // The sender must still be at work when the signal comes; should it end
    // first, the test says so instead of waiting for ever.
    ASSERT_EQ(sender.WaitUntil([&] { return server_->Received().size() >= after; }, std::chrono::seconds(120), error),
              Program::Wait::kReady)
        << error << " (before " << after << " objects arrived)";
    sender.Signal(signal);
    const int status = sender.WaitForEnd();
    if (signal == SIGINT) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
      const std::string text = sender.LogTail(1 << 20);
      // One line with the count, not one per report left.
      EXPECT_NE(text.find(" not sent; run it again to finish"), std::string::npos) << text;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
    }
  }
  ASSERT_LT(server_->Received().size(), entries.size());

  std::string err;
  ASSERT_EQ(RunProgram(Command({"-q", "-j", "4", "--recursive", archive}), nullptr, &err), 0) << err;
  std::map<std::string, int> received;
  for (const std::string& uid : server_->Received()) ++received[uid];
  EXPECT_EQ(received.size(), entries.size());
  for (const auto& [uid, count] : received) EXPECT_EQ(count, 1) << uid;

  std::map<std::string, const ArchiveEntry*> byId;
  for (const ArchiveEntry& e : entries) byId[e.id] = &e;
  const std::map<std::string, Held> held = Holdings(false);
  ASSERT_EQ(held.size(), entries.size());
  for (const auto& [uid, h] : held) {
    ASSERT_TRUE(byId.count(h.patientId)) << h.patientId;
    const ArchiveEntry& e = *byId[h.patientId];
    EXPECT_EQ(h.name, DicomName(e.name));
    EXPECT_EQ(h.studyDate, e.date.substr(6, 4) + e.date.substr(0, 2) + e.date.substr(3, 2));
  }
}

TEST_F(SendCommandTest, BadSetUpsAreNamedBeforeAnythingIsSent) {
  const std::string report = std::string(PELMORA_SAMPLES_DIR) + "/arterial.kxr";
  const std::string fileAsFolder = (folder_ / "plain").string();
  WriteFile(fileAsFolder, {1, 2, 3});
  const std::string link = (folder_ / "link.sqlite").string();
  fs::create_symlink(fileAsFolder, link);
  const std::string missingCa = (folder_ / "missing.pem").string();
  const std::string missingCaNamed =
      "cannot read the CA certificates file " + missingCa + ": No such file or directory; nothing was sent";
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* message;
  };
  const Case cases[] = {
      {{"--journal", fileAsFolder + "/journal.sqlite", report}, 1, "Not a directory; nothing was sent"},
      {{"--journal", link, report}, 1, "is a symbolic link"},
      {{(folder_ / "missing").string()}, 1, "missing: No such file or directory"},
      {{"--dicom", "tiff", report}, 2, "Try 'pelmora-send --help'"},
      {{"--called-aet", "NOBODY", report}, 1, "association rejected"},
      {{"--port", std::to_string(FreePort()), report}, 1, "cannot connect"},
      {{"--tls", "--ca", missingCa, report}, 1, missingCaNamed.c_str()},
      {{"--tls", "--ca", fileAsFolder, report}, 1, "plain: it holds no PEM text (-----BEGIN ...); nothing was sent"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(RunProgram(Command(c.args), nullptr, &err), c.exit) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  EXPECT_EQ(server_->Received().size(), 0u);

  // A file that is not a report is named and never sent; the others go,
  // and the job is done (exit 0), as the help says.
  const std::string bad = (folder_ / "bad.kxr").string();
  WriteFile(bad, std::vector<uint8_t>(300, 7));
  std::string err;
  EXPECT_EQ(RunProgram(Command({"-q", bad, report}), nullptr, &err), 0) << err;
  EXPECT_NE(err.find(fs::canonical(bad).string() + ": not a report: "), std::string::npos) << err;
  EXPECT_NE(err.find("sent and verified 1, failed 0, not reports 1"), std::string::npos) << err;
  EXPECT_EQ(server_->Received().size(), 1u);
}

// With the default options a PACS that is down ends the job in about a
// minute (one back-off for all), whatever the number of reports; it says
// when it waits, and how long.
TEST_F(SendCommandTest, ClosedPortWithDefaultOptionsEndsWithinTheBackOff) {
  ArchiveOptions a;
  a.count = 200;
  const std::string archive = (folder_ / "archive").string();
  MakeArchive(archive, a);
  const int closed = FreePort();
  const auto start = std::chrono::steady_clock::now();
  std::string err;
  EXPECT_EQ(RunProgram({PELMORA_SEND_PATH, "--host", "127.0.0.1", "--port", std::to_string(closed), "--called-aet",
                        OrthancServer::kAet, "--journal", (folder_ / "journal.sqlite").string(), "-q", "-j", "4",
                        archive},
                       nullptr, &err),
            1)
      << err;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 90.0) << err;
  EXPECT_NE(err.find("the PACS at 127.0.0.1:" + std::to_string(closed) + " cannot be reached: cannot connect"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("; 200 reports not sent; run again to finish"), std::string::npos) << err;
  // Five waits, doubling from 2 s, each said once.
  for (const char* wait : {"waiting 0:02 to try again", "waiting 0:04", "waiting 0:08", "waiting 0:16", "waiting 0:32"})
    EXPECT_NE(err.find(wait), std::string::npos) << wait << "\n" << err;
  EXPECT_EQ(err.find("waiting 1:04"), std::string::npos) << err;
}

// What makes the object is part of its journal key: a rerun with other
// options makes and sends the new object and says that the old one stays;
// a report changed since it was sent is named.
TEST_F(SendCommandTest, OtherOptionsOrAChangedReportSendANewObject) {
  const std::string report = (folder_ / "venous.kxr").string();
  fs::copy_file(std::string(PELMORA_SAMPLES_DIR) + "/venous.kxr", report);
  const std::string real = fs::canonical(report).string();
  std::string err;
  ASSERT_EQ(RunProgram(Command({"-q", report}), nullptr, &err), 0) << err;
  ASSERT_EQ(RunProgram(Command({"-q", "--institution", "Clinic", report}), nullptr, &err), 0) << err;
  EXPECT_NE(err.find("sent and verified 1"), std::string::npos) << err;
  EXPECT_NE(err.find(real + ": made with other options than before; the object made as image;colour=rgb stays in the PACS"),
            std::string::npos)
      << err;
  ASSERT_EQ(RunProgram(Command({"-q", "--institution", "Clinic", report}), nullptr, &err), 0) << err;
  EXPECT_NE(err.find("already verified 1"), std::string::npos) << err;
  EXPECT_EQ(server_->Received().size(), 2u);

  // The same report with other bytes (a field rewritten in place).
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(page::ReadReport(report, bytes).ok());
  bytes[200] ^= 1;
  WriteFile(report, bytes);
  ASSERT_EQ(RunProgram(Command({"-q", report}), nullptr, &err), 0) << err;
  EXPECT_NE(err.find("(1 changed since they were sent)"), std::string::npos) << err;
  EXPECT_NE(err.find(real + ": changed since it was sent: sent as a new object; the old one stays in the PACS"),
            std::string::npos)
      << err;
  EXPECT_EQ(server_->Received().size(), 3u);
}

// A PACS that answers success but drops the object (a filter of its own):
// only the verification notices, and names the report.
TEST_F(SendCommandTest, ObjectDroppedByThePacsIsNotCountedAsSent) {
  OrthancServer dropping((folder_ / "dropping").string());
  // Has to come before Start(), since the filter takes effect only with the next start.
  dropping.DropPatient("0048213-7");  // the patient of arterial.kxr
  std::string error;
  ASSERT_TRUE(dropping.Start(error)) << error;
  std::string err;
  EXPECT_EQ(RunProgram(Command(dropping, {"-q", PELMORA_SAMPLES_DIR}), nullptr, &err), 1) << err;
  EXPECT_NE(err.find("arterial.kxr: the PACS took it but does not find it when asked"), std::string::npos) << err;
  EXPECT_NE(err.find("failed 1"), std::string::npos) << err;
}

TEST_F(SendCommandTest, OverTls) {
  const std::string certs = (folder_ / "certs").string();
  fs::create_directories(certs);
  std::string error;
  ASSERT_TRUE(MakeCertificates(certs, error)) << error;
  OrthancServer secure((folder_ / "secure").string());
  // The order is certificate, private key, trusted CA. The client certificate used below is signed
  // by that same CA.
  ASSERT_TRUE(secure.Start(error, {certs + "/server.pem", certs + "/server.key", certs + "/ca.pem"})) << error;
  const std::string report = std::string(PELMORA_SAMPLES_DIR) + "/venous.kxr";
  std::string err;
  // Without TLS the server does not talk to us; with our CA and certificate it does.
  EXPECT_EQ(RunProgram(Command(secure, {"-q", "--retries", "0", report}), nullptr, &err), 1) << err;
  EXPECT_EQ(RunProgram(Command(secure, {"-q", "--tls", "--ca", certs + "/ca.pem", "--cert", certs + "/client.pem",
                                        "--key", certs + "/client.key", report}),
                       nullptr, &err),
            0)
      << err;
  EXPECT_NE(err.find("sent and verified 1"), std::string::npos) << err;
  // Counts both runs, so it also shows that the attempt without TLS delivered nothing.
  EXPECT_EQ(secure.Received().size(), 1u);
  // A key that is not the certificate's is named before anything is sent.
  EXPECT_EQ(RunProgram(Command(secure, {"-q", "--journal", (folder_ / "other.sqlite").string(), "--tls", "--ca",
                                        certs + "/ca.pem", "--cert", certs + "/client.pem", "--key",
                                        certs + "/server.key", report}),
                       nullptr, &err),
            1);
  // server.key belongs to server.pem, not to client.pem. The run uses a fresh journal because the
  // usual one already has this report as verified.
  EXPECT_NE(err.find("does not match the certificate"), std::string::npos) << err;
}

}  // namespace
}  // namespace pelmora::testing
