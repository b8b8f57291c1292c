// SPDX-License-Identifier: Apache-2.0
// Sending an archive of 500 reports to a local Orthanc: our whole job
// (conversion, C-STORE, verification by C-FIND, the journal) on 1, 2, 4 and
// 8 associations, against DCMTK's storescu sending the same objects, made
// beforehand, on as many associations. The server runs with TCP_NODELAY=1
// in its environment, so that its answers are not held back ~40 ms each by
// the Nagle and delayed-acknowledgement pause: the bench then measures the
// senders, not that stall.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "bench_support.h"
#include "exchange/pacs/dicom_converter.h"
#include "exchange/pacs/send_job.h"
#include "tests/send/orthanc_server.h"

namespace pelmora::bench {
namespace {

namespace fs = std::filesystem;
constexpr int kReports = 500;

// A null server is the sign that the setup failed, with the reason in error. objects is filled in
// the order of the sorted reports, so equal indexes mean the same report.
struct SendSetUp {
  std::unique_ptr<testing::OrthancServer> server;
  std::vector<std::string> reports;  // absolute paths
  std::vector<std::string> objects;  // the same reports as DICOM files
  std::string error;
};

exchange::DicomOptions Dicom() {
  exchange::DicomOptions o;
  o.folders = DefaultDataFolders();
  return o;
}

SendSetUp& SetUp() {
  static SendSetUp s = [] {
    SendSetUp s;
    const std::string archive = GeneratedArchive(kReports);
    for (const auto& e : fs::directory_iterator(archive)) s.reports.push_back(fs::absolute(e.path()).string());
    std::sort(s.reports.begin(), s.reports.end());
    const std::string objects = ScratchDir() + "/send-objects";
    fs::create_directories(objects);
    const exchange::ReportConverter convert = exchange::MakeDicomConverter(Dicom());
    for (const std::string& r : s.reports) {
      exchange::ConvertedReport c;
      if (!convert(ReadFileBytes(r), c).ok()) {
        s.error = "cannot convert " + r;
        return s;
      }
      s.objects.push_back(objects + "/" + fs::path(r).stem().string() + ".dcm");
      WriteFileBytes(s.objects.back(), c.file);
    }
    s.server = std::make_unique<testing::OrthancServer>(ScratchDir() + "/send-pacs");
    s.server->SetEnvironment("TCP_NODELAY", "1");
    if (!s.server->Start(s.error)) s.server.reset();
    return s;
  }();
  return s;
}

// Empties the server before an iteration, so that objects of the last one cannot count as newly
// sent. On false the state already carries its error and the caller must leave the loop.
bool Clear(benchmark::State& state, SendSetUp& s) {
  if (!s.server) {
    state.SkipWithError(s.error.c_str());
    return false;
  }
  if (!s.server->DeleteAll()) {
    state.SkipWithError("cannot empty the PACS");
    return false;
  }
  return true;
}

void BM_SendArchive(benchmark::State& state) {
  SendSetUp& s = SetUp();
  exchange::PrepareProcessForNetwork();
  const std::string journalPath = ScratchDir() + "/send-journal.sqlite";
  for (auto _ : state) {
    state.PauseTiming();
    if (!Clear(state, s)) break;
    fs::remove(journalPath);
    fs::remove(journalPath + "-wal");
    fs::remove(journalPath + "-shm");
    state.ResumeTiming();
    exchange::SendJournal journal;
    if (!journal.Open(journalPath).ok()) {
      state.SkipWithError("cannot open the journal");
      break;
    }
    exchange::SendJobOptions o;
    o.address = {"127.0.0.1", s.server->DicomPort(), testing::OrthancServer::kAet,
                 testing::OrthancServer::kCallingAet, {}, 30};
    o.convert = exchange::MakeDicomConverter(Dicom());
    o.associations = int(state.range(0));
    const exchange::SendSummary summary = exchange::RunSendJob(s.reports, journal, o);
    if (summary.sentAndVerified != s.reports.size()) {
      state.SkipWithError("not every report was sent and verified");
      break;
    }
  }
  state.counters["reports/s"] = benchmark::Counter(double(kReports), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SendArchive)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// storescu, one process (one association) for each share of the files.
void BM_StorescuPeer(benchmark::State& state) {
  SendSetUp& s = SetUp();
  exchange::PrepareProcessForNetwork();  // storescu too sends with TCP_NODELAY, from the environment
  const size_t n = size_t(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    if (!Clear(state, s)) break;
    state.ResumeTiming();
    std::vector<std::thread> senders;
    std::vector<int> status(n, -1);
    for (size_t k = 0; k < n; ++k) {
      senders.emplace_back([&, k] {
        std::vector<std::string> argv{"/usr/bin/storescu", "-R", "-xr", "-aet", testing::OrthancServer::kCallingAet,
                                      "-aec", testing::OrthancServer::kAet, "127.0.0.1",
                                      std::to_string(s.server->DicomPort())};
        for (size_t i = k; i < s.objects.size(); i += n) argv.push_back(s.objects[i]);
        status[k] = RunProcess(argv).exitStatus;
      });
    }
    for (std::thread& t : senders) t.join();
    if (std::count(status.begin(), status.end(), 0) != ptrdiff_t(n)) {
      state.SkipWithError("storescu failed");
      break;
    }
  }
  state.counters["reports/s"] = benchmark::Counter(double(kReports), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StorescuPeer)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace pelmora::bench
