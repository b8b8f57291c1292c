// The send job: converts reports to DICOM objects, stores them in a PACS on
// several associations at once, verifies that the PACS holds each one, and
// keeps the journal of every step so that a rerun finishes what an earlier
// run left, without sending anything twice.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "exchange/pacs/pacs_connection.h"
#include "exchange/pacs/send_journal.h"

namespace pelmora::exchange {

// One report made into a DICOM file, and what the file says about it.
struct ConvertedReport {
  std::vector<uint8_t> file;
  std::string sopClassUid, sopInstanceUid, studyInstanceUid, seriesInstanceUid;
  std::string patientName, patientId, studyDate;
  std::vector<std::string> warnings;
};
// Must be safe to call on several threads at once; fails for a report that
// is not valid, with the reason.
using ReportConverter = std::function<Status(const std::vector<uint8_t>& report, ConvertedReport& converted)>;

struct SendJobOptions {
  PacsAddress address;
  std::string kind = "image";  // the kind of object, part of the journal's key
  ReportConverter convert;
  int associations = 1;
  int retries = 5;                // further tries after a transient failure
  double retryWaitSeconds = 1.0;  // the first wait, doubled for each further one (at most a minute)
  const std::atomic<bool>* stop = nullptr;  // when set, workers finish their step and stop
};

enum class SendOutcome {
  kAlreadyVerified,  // verified by an earlier run and unchanged since
  kSentAndVerified,  // stored (now or by an interrupted run) and verified now
  kFailed,           // reason says why
  kNotAttempted,     // the job stopped before reaching it (interrupted, or no object could be sent)
};

struct ReportResult {
  SendOutcome outcome = SendOutcome::kNotAttempted;
  std::string reason;
  std::vector<std::string> warnings;  // from the conversion
  bool changed = false;               // verified earlier with other bytes: sent as a new object
  int64_t size = 0;
};

struct SendSummary {
  std::vector<ReportResult> results;  // one per report, in the order given
  size_t alreadyVerified = 0, sentAndVerified = 0, failed = 0, notAttempted = 0, changed = 0;
  std::string fatal;  // why no further object could be sent, when that happened
  bool interrupted = false;
};

// reports: absolute paths. onDone is called once per report as it is
// finished (on a worker thread, one call at a time).
SendSummary RunSendJob(const std::vector<std::string>& reports, SendJournal& journal, const SendJobOptions& options,
                       const std::function<void(size_t index, const ReportResult&)>& onDone = {});

// SHA-256 of bytes, in hexadecimal.
std::string ContentHash(const std::vector<uint8_t>& bytes);

}  // namespace pelmora::exchange
