// SPDX-License-Identifier: Apache-2.0
// The send job: converts reports to DICOM objects, stores them at a
// destination on several sessions (associations) at once, verifies that the
// destination holds each one, and keeps the journal of every step so that a
// rerun finishes what an earlier run left, without sending anything twice.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "exchange/pacs/object_identity.h"
#include "exchange/pacs/pacs_connection.h"
#include "exchange/pacs/send_destination.h"
#include "exchange/pacs/send_journal.h"
#include "exchange/pacs/send_rules.h"

namespace pelmora::exchange {

// One report made into a DICOM file, and what the file says about it.
struct ConvertedReport {
  std::vector<uint8_t> file;
  ObjectIdentity identity;
  std::vector<std::string> warnings;
};
// Must be safe to call on several threads at once; fails for a report that
// is not valid, with the reason (kind kInvalidData: the file is not a report).
using ReportConverter = std::function<Status(const std::vector<uint8_t>& report, ConvertedReport& converted)>;

struct SendJobOptions {
  // Where to send: destination when set, else the DICOM network at address.
  std::shared_ptr<const SendDestination> destination;
  PacsAddress address;
  std::string kind = "image";  // what makes the object (see ObjectKey): part of the journal's key
  ReportConverter convert;
  VerifyMode verify = VerifyMode::kFind;
  int associations = 1;
  int retries = kDefaultRetries;                     // further tries after the destination failed
  double retryWaitSeconds = kDefaultRetryWaitSeconds;  // the first wait, doubled for each further one (at most a minute)
  const std::atomic<bool>* stop = nullptr;  // when set, the job stops within a second, the journal whole
  // Called when the job starts to wait before trying the destination again
  // (seconds > 0, with the reason), and with 0 when it answers again; on a
  // worker thread, one call at a time.
  std::function<void(double seconds, const std::string& reason)> onWait;
};

enum class SendOutcome {
  kAlreadyVerified,  // done by an earlier run and unchanged since
  kSentAndVerified,  // stored (now or by an interrupted run) and verified now
  kSentNotVerified,  // stored, not verified (verification none)
  kFailed,           // reason says why
  kNotAReport,       // the file is not a report (reason says why); not counted as a failure
  kNotAttempted,     // the job stopped before reaching it (interrupted, or the destination failed)
};

struct ReportResult {
  SendOutcome outcome = SendOutcome::kNotAttempted;
  std::string reason;
  std::vector<std::string> warnings;  // from the conversion
  bool changed = false;               // done earlier with other bytes: sent as a new object, the old one stays
  // Objects of the report made earlier with other options (their journal
  // kinds), which stay at the destination beside the one sent now.
  std::vector<std::string> otherObjects;
  int64_t size = 0;
};

struct SendSummary {
  std::vector<ReportResult> results;  // one per report, in the order given
  size_t alreadyVerified = 0, sentAndVerified = 0, sentNotVerified = 0, failed = 0, notReports = 0,
         notAttempted = 0, changed = 0;
  std::string fatal;  // why the job stopped before the end, when it did
  bool interrupted = false;
  // Every valid report is done (verified, or sent with verification none).
  bool Complete() const { return failed == 0 && notAttempted == 0; }
};

// reports: absolute paths (see JournalPath). onDone is called once per report
// as it is finished (on a worker thread, one call at a time).
SendSummary RunSendJob(const std::vector<std::string>& reports, SendJournal& journal, const SendJobOptions& options,
                       const std::function<void(size_t index, const ReportResult&)>& onDone = {});

// SHA-256 of bytes, in hexadecimal.
std::string ContentHash(const std::vector<uint8_t>& bytes);

}  // namespace pelmora::exchange
