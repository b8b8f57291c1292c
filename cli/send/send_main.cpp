// SPDX-License-Identifier: Apache-2.0
// pelmora-send: takes stock of reports, converts each to a DICOM object,
// sends it to a PACS and verifies that the PACS holds it, with a journal
// that lets a rerun finish an interrupted job.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "base/version.h"
#include "cli/common/standard_output.h"
#include "cli/send/send_options.h"
#include "cli/common/command_line.h"
#include "cli/common/fields.h"
#include "cli/common/progress.h"
#include "base/format_duration.h"
#include "cli/send/stock.h"
#include "exchange/dicomweb/dicomweb_destination.h"
#include "exchange/pacs/dicom_converter.h"
#include "exchange/pacs/send_job.h"
#include "exchange/pacs/send_journal.h"
#include "exchange/pacs/tls_check.h"

namespace {

using namespace pelmora;

constexpr int kExitOk = 0, kExitFailed = 1;

// Set by the signal handler and handed to the send job by address in job.stop. It is atomic
// because the handler may run in the middle of any other code, and nothing sets it back to false.
std::atomic<bool> gStop{false};

// Ctrl+C or a termination request: the workers finish their step, the
// journal stays whole, the summary is printed. A second Ctrl+C ends the
// program at once (the journal is safe then too).
void OnStopSignal(int) { gStop.store(true); }

// SA_RESETHAND restores the default action once a signal has been delivered, which is what lets a
// second Ctrl+C end the program. Each signal is reset by itself: a SIGTERM after one Ctrl+C still
// reaches the handler and just sets the flag again.
void CatchStopSignals() {
  struct sigaction action{};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The limits are binary but the units decimal: 10239 gives "10239 bytes", 10240 gives "10.2 kB"
// and 10485760 gives "10.5 MB". Below ten units the smaller unit is kept, so small totals stay
// exact.
std::string Bytes(int64_t n) {
  char text[32];
  if (n >= 10 << 20) std::snprintf(text, sizeof text, "%.1f MB", double(n) / 1e6);
  else if (n >= 10 << 10) std::snprintf(text, sizeof text, "%.1f kB", double(n) / 1e3);
  else std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(n));
  return text;
}

int Usage(const std::string& message) { return cli::UsageError("pelmora-send", message); }

}  // namespace

int main(int argc, char** argv) {
  const cli::ParsedSendOptions parsed = cli::ParseSendOptions(std::vector<std::string>(argv + 1, argv + argc));
  const cli::SendOptions& o = parsed.options;
  if (!parsed.error.empty()) return Usage(parsed.error);
  if (o.help) {
    cli::WriteStandardOutput(cli::SendHelpText());
    return cli::FinishStandardOutput("pelmora-send", kExitOk);
  }
  if (o.version) {
    cli::WriteStandardOutput("pelmora-send " PELMORA_VERSION "\n");
    return cli::FinishStandardOutput("pelmora-send", kExitOk);
  }

  exchange::DicomOptions dicom;
  dicom.kind = o.kind;
  dicom.colour = o.palette ? exchange::DicomColour::Palette : exchange::DicomColour::Rgb;
  dicom.accession = o.accession;
  dicom.institution = o.institution;
  dicom.studyDescription = o.studyDescription;
  dicom.folders = DefaultDataFolders();
  if (Status s = exchange::CheckDicomOptions(dicom); !s.ok()) return Usage(s.reason());
  // A DICOMweb archive: its settings and credentials are checked before anything else.
  exchange::DicomWebSettings web;
  if (!o.stow.empty()) {
    web.url = o.stow;
    web.caFile = o.ca;
    web.timeoutSeconds = o.timeout;
    Status s = exchange::ReadDicomWebCredentials(o.tokenFile, o.basicFile, web);
    if (s.ok()) s = exchange::CheckDicomWebSettings(web);
    if (s.ok() && !web.caFile.empty() && ::access(web.caFile.c_str(), R_OK) != 0)
      s = Status::Error("cannot read the CA certificates file " + web.caFile + ": " + std::strerror(errno));
    if (!s.ok()) {
      std::fprintf(stderr, "pelmora-send: %s; nothing was sent\n", s.reason().c_str());
      return kExitFailed;
    }
  }
  // Certificate files that cannot be read stop the job before the stock is taken.
  if (const exchange::TlsProblem tls = exchange::CheckTlsSettings(cli::SendTls(o)); o.stow.empty() && !tls.ok()) {
    std::fprintf(stderr, "pelmora-send: %s; nothing was sent\n", tls.message.c_str());
    return kExitFailed;
  }

  cli::Stock stock;
  if (Status s = cli::TakeStock(o.inputs, o.recursive, stock); !s.ok()) {
    std::fprintf(stderr, "pelmora-send: %s\n", s.reason().c_str());
    return kExitFailed;
  }
  int64_t total = 0;
  for (const cli::StockEntry& e : stock.reports) {
    total += e.size;
    if (!o.quiet)
      cli::WriteStandardOutput(cli::EscapeField(e.path) + "\t" + std::to_string(e.size) + "\t" +
                               cli::EscapeField(e.name) + "\t" + cli::EscapeField(e.id) + "\t" +
                               cli::EscapeField(e.date) + "\n");
  }
  // The stock list is a result too: when it cannot be written, nothing is sent.
  if (!cli::StandardOutputOk()) {
    std::fprintf(stderr, "pelmora-send: cannot write standard output: %s; nothing was sent\n",
                 cli::StandardOutputFailure());
    return kExitFailed;
  }
  std::fprintf(stderr, "pelmora-send: %zu reports found (%s)", stock.reports.size(), Bytes(total).c_str());
  if (!stock.notReports.empty()) std::fprintf(stderr, "; %zu files named as reports are not reports", stock.notReports.size());
  if (stock.otherFiles) std::fprintf(stderr, "; %d other files left out", stock.otherFiles);
  std::fputs("\n", stderr);
  for (const std::string& file : stock.notReports)
    std::fprintf(stderr, "pelmora-send: %s: not a report, left out\n", file.c_str());
  for (const std::string& folder : stock.skippedFolders)
    std::fprintf(stderr, "pelmora-send: %s: cannot be listed, left out\n", folder.c_str());

  // The journal first: when it cannot be written, nothing is sent.
  const std::string journalPath = o.journal.empty() ? exchange::DefaultJournalPath() : o.journal;
  exchange::SendJournal journal;
  if (Status s = journal.Open(journalPath); !s.ok()) {
    std::fprintf(stderr, "pelmora-send: %s; nothing was sent\n", s.reason().c_str());
    return kExitFailed;
  }

  exchange::SendJobOptions job;
  job.address.host = o.host;
  job.address.port = o.port;
  job.address.calledAet = o.calledAet;
  job.address.callingAet = o.callingAet;
  job.address.timeoutSeconds = o.timeout;
  job.address.tls = cli::SendTls(o);
  job.verify = o.verify;
  job.address.commitPort = o.commitPort;
  if (!o.stow.empty()) job.destination = exchange::MakeDicomWebDestination(web);
  job.kind = exchange::ObjectKey(dicom);
  job.convert = exchange::MakeDicomConverter(dicom);
  job.associations = o.associations;
  job.retries = o.retries;
  job.retryWaitSeconds = o.retryWait;
  job.stop = &gStop;

  std::vector<std::string> paths;
  for (const cli::StockEntry& e : stock.reports) paths.push_back(e.path);
  exchange::PrepareProcessForNetwork();
  exchange::SetNetworkLogLevel(o.logLevel);
  CatchStopSignals();
  cli::ConsoleProgress progress(paths.size(), !o.quiet && paths.size() > 0 && ::isatty(STDERR_FILENO));
  job.onWait = [&](double seconds, const std::string& reason) {
    if (seconds > 0) progress.Message("pelmora-send: " + reason + "; waiting " + FormatDuration(seconds) + " to try again");
    else progress.Message("pelmora-send: the PACS answers again");
  };
  // Warnings and files that are not reports are said as they come; the
  // summary counts them.
  const exchange::SendSummary summary =
      exchange::RunSendJob(paths, journal, job, [&](size_t i, const exchange::ReportResult& r) {
        for (const std::string& warning : r.warnings) progress.Message("pelmora-send: " + paths[i] + ": warning: " + warning);
        if (r.outcome == exchange::SendOutcome::kNotAReport)
          progress.Message("pelmora-send: " + paths[i] + ": not a report: " + r.reason);
        progress.Done(r.outcome == exchange::SendOutcome::kSentAndVerified ||
                          r.outcome == exchange::SendOutcome::kSentNotVerified,
                      r.outcome == exchange::SendOutcome::kFailed);
      });
  progress.End();

  std::fprintf(stderr, "pelmora-send: found %zu, already verified %zu, sent and verified %zu", paths.size(),
               summary.alreadyVerified, summary.sentAndVerified);
  if (summary.sentNotVerified) std::fprintf(stderr, ", sent, not verified %zu", summary.sentNotVerified);
  if (summary.changed) std::fprintf(stderr, " (%zu changed since they were sent)", summary.changed);
  std::fprintf(stderr, ", failed %zu", summary.failed);
  if (const size_t notReports = summary.notReports + stock.notReports.size())
    std::fprintf(stderr, ", not reports %zu", notReports);
  if (summary.notAttempted) std::fprintf(stderr, ", not sent %zu", summary.notAttempted);
  std::fputs("\n", stderr);
  for (size_t i = 0; i < paths.size(); ++i) {
    const exchange::ReportResult& r = summary.results[i];
    if (r.outcome == exchange::SendOutcome::kFailed)
      std::fprintf(stderr, "pelmora-send: %s: %s\n", paths[i].c_str(), r.reason.c_str());
    if (r.outcome != exchange::SendOutcome::kSentAndVerified && r.outcome != exchange::SendOutcome::kSentNotVerified)
      continue;
    if (r.changed)
      std::fprintf(stderr,
                   "pelmora-send: %s: changed since it was sent: sent as a new object; the old one stays in the PACS\n",
                   paths[i].c_str());
    for (const std::string& other : r.otherObjects)
      std::fprintf(stderr, "pelmora-send: %s: made with other options than before; the object made as %s stays in the PACS\n",
                   paths[i].c_str(), other.c_str());
  }
  if (summary.sentNotVerified)
    std::fprintf(stderr, "pelmora-send: with --verify none the PACS was not asked whether it holds what it took\n");
  if (!summary.fatal.empty()) {
    std::fprintf(stderr, "pelmora-send: stopped: %s\n", summary.fatal.c_str());
  } else if (summary.interrupted) {
    std::fprintf(stderr, "pelmora-send: interrupted; %zu %s not sent; run it again to finish\n", summary.notAttempted,
                 summary.notAttempted == 1 ? "report" : "reports");
  }
  std::fprintf(stderr, "pelmora-send: journal %s\n", journalPath.c_str());
  return cli::FinishStandardOutput("pelmora-send", summary.Complete() ? kExitOk : kExitFailed);
}
