#include "exchange/pacs/send_job.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "page/file_io.h"

namespace pelmora::exchange {
namespace {

struct FileStamp {
  int64_t size = -1, mtimeNs = -1;
  bool operator==(const FileStamp&) const = default;
};

bool Stamp(const std::string& path, FileStamp& stamp, std::string& reason) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    reason = page::SystemReason(errno);
    return false;
  }
  stamp.size = info.st_size;
  stamp.mtimeNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

// What the workers share.
class Job {
 public:
  Job(const std::vector<std::string>& reports, SendJournal& journal, const SendJobOptions& options,
      const std::function<void(size_t, const ReportResult&)>& onDone)
      : reports_(reports), journal_(journal), options_(options), onDone_(onDone), destination_(DestinationKey(options.address)) {
    summary_.results.resize(reports.size());
  }

  void Work() {
    PacsConnection connection(options_.address);
    for (size_t i; (i = next_.fetch_add(1)) < reports_.size();) {
      ReportResult result;
      if (Stopping()) {
        result.outcome = SendOutcome::kNotAttempted;
        std::lock_guard<std::mutex> lock(mutex_);
        result.reason = fatal_.empty() ? "interrupted" : fatal_;
      } else {
        result = SendOne(connection, reports_[i]);
      }
      Finish(i, std::move(result));
    }
    connection.Close();
  }

  SendSummary TakeSummary() {
    for (const ReportResult& r : summary_.results) {
      switch (r.outcome) {
        case SendOutcome::kAlreadyVerified: ++summary_.alreadyVerified; break;
        case SendOutcome::kSentAndVerified: ++summary_.sentAndVerified; break;
        case SendOutcome::kFailed: ++summary_.failed; break;
        case SendOutcome::kNotAttempted: ++summary_.notAttempted; break;
      }
      if (r.changed) ++summary_.changed;
    }
    summary_.fatal = fatal_;
    summary_.interrupted = fatal_.empty() && options_.stop && options_.stop->load();
    return std::move(summary_);
  }

 private:
  bool Stopping() const { return fatalSeen_.load() || (options_.stop && options_.stop->load()); }

  void Finish(size_t index, ReportResult result) {
    std::lock_guard<std::mutex> lock(mutex_);
    summary_.results[index] = std::move(result);
    if (onDone_) onDone_(index, summary_.results[index]);
  }

  void SetFatal(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fatal_.empty()) fatal_ = reason;
    fatalSeen_.store(true);
  }

  // Waits before try number attempt + 1 (attempt counts from 0); false when
  // the job is stopping instead.
  bool BackOff(int attempt) {
    const double seconds = std::min(60.0, options_.retryWaitSeconds * double(1 << std::min(attempt, 16)));
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (Stopping()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !Stopping();
  }

  // Runs step until it is not a transient failure or the tries are spent.
  template <typename Step>
  NetResult WithRetries(Step step, int* tries = nullptr) {
    for (int attempt = 0;; ++attempt) {
      if (tries) ++*tries;
      NetResult r = step();
      if (r.kind == NetResult::kFatal) SetFatal(r.reason);
      if (r.kind != NetResult::kTransient) return r;
      if (attempt >= options_.retries) {
        r.reason += " (gave up after " + std::to_string(attempt + 1) + (attempt ? " tries)" : " try)");
        return r;
      }
      if (!BackOff(attempt)) return r;
    }
  }

  ReportResult Fail(JournalEntry* entry, std::string reason, int statusCode = -1) {
    ReportResult result;
    result.outcome = SendOutcome::kFailed;
    result.reason = reason;
    if (entry) {
      entry->state = JournalState::kFailed;
      entry->lastError = std::move(reason);
      entry->statusCode = statusCode;
      if (Status s = journal_.Put(*entry); !s.ok()) result.reason += "; " + s.reason();
    }
    return result;
  }

  ReportResult SendOne(PacsConnection& connection, const std::string& path) {
    std::string reason;
    FileStamp before;
    if (!Stamp(path, before, reason)) return Fail(nullptr, reason);
    const std::optional<JournalEntry> previous = journal_.Find(destination_, options_.kind, path);
    ReportResult result;
    result.size = before.size;
    const auto already = [&] {
      result.outcome = SendOutcome::kAlreadyVerified;
      return result;
    };
    if (previous && previous->state == JournalState::kVerified && previous->size == before.size &&
        previous->mtimeNs == before.mtimeNs)
      return already();

    std::vector<uint8_t> bytes;
    if (const Status read = page::ReadReport(path, bytes); !read.ok()) return Fail(nullptr, read.reason());
    FileStamp after;
    if (!Stamp(path, after, reason)) return Fail(nullptr, reason);
    if (!(after == before)) return Fail(nullptr, "the report changed while it was read; it is sent by the next run");

    JournalEntry entry;
    entry.destination = destination_;
    entry.kind = options_.kind;
    entry.path = path;
    entry.size = before.size;
    entry.mtimeNs = before.mtimeNs;
    entry.sha256 = ContentHash(bytes);
    if (previous && previous->state == JournalState::kVerified && previous->sha256 == entry.sha256) {
      // Touched but not changed: the verified object stands.
      JournalEntry touched = *previous;
      touched.size = entry.size;
      touched.mtimeNs = entry.mtimeNs;
      if (Status s = journal_.Put(touched); !s.ok()) return Fail(nullptr, s.reason());
      return already();
    }
    result.changed = previous && previous->state == JournalState::kVerified;

    ConvertedReport converted;
    if (Status s = options_.convert(bytes, converted); !s.ok()) {
      ReportResult failed = Fail(&entry, s.reason());
      failed.size = before.size;
      return failed;
    }
    bytes = {};
    result.warnings = std::move(converted.warnings);
    entry.sopClassUid = converted.sopClassUid;
    entry.sopInstanceUid = converted.sopInstanceUid;
    entry.studyInstanceUid = converted.studyInstanceUid;
    entry.seriesInstanceUid = converted.seriesInstanceUid;
    entry.patientName = converted.patientName;
    entry.patientId = converted.patientId;
    entry.studyDate = converted.studyDate;
    // The same object tried before may have reached the PACS (a kill or a
    // lost answer after the C-STORE): ask before sending it again.
    const bool askFirst = previous && previous->sopInstanceUid == entry.sopInstanceUid &&
                          previous->state != JournalState::kVerified && previous->attempts > 0;
    entry.attempts = askFirst ? previous->attempts : 0;
    entry.state = askFirst && previous->state == JournalState::kSent ? JournalState::kSent : JournalState::kConverted;

    const StoredObject object{entry.sopClassUid, entry.sopInstanceUid, entry.studyInstanceUid,
                              entry.seriesInstanceUid};
    bool found = false;
    if (askFirst) {
      NetResult asked = WithRetries([&] { return connection.Find(object, found); });
      if (!asked.ok()) return Fail(&entry, asked.reason);
    }
    if (!found) {
      // Counted before each try, so that a kill during it leaves a count that
      // makes the rerun ask first.
      NetResult stored = WithRetries([&] {
        ++entry.attempts;
        if (Status s = journal_.Put(entry); !s.ok()) {
          NetResult r;
          r.kind = NetResult::kFatal;
          r.reason = s.reason();
          return r;
        }
        return connection.Store(converted.file);
      });
      converted.file = {};
      if (!stored.ok()) return Fail(&entry, stored.reason, stored.statusCode);
      // Stored: the row says so only when the verification does not follow
      // (a kill before it leaves a count of tries, which also asks first).
      entry.state = JournalState::kSent;
      entry.statusCode = -1;
      NetResult asked = WithRetries([&] { return connection.Find(object, found); });
      if (!asked.ok()) {
        entry.lastError = "stored, not verified: " + asked.reason;
        ReportResult failed;
        failed.outcome = SendOutcome::kFailed;
        failed.reason = entry.lastError;
        if (Status s = journal_.Put(entry); !s.ok()) failed.reason += "; " + s.reason();
        return failed;
      }
      if (!found) return Fail(&entry, "the PACS took it but does not find it when asked");
    }
    entry.state = JournalState::kVerified;
    entry.lastError.clear();
    entry.statusCode = -1;
    if (Status s = journal_.Put(entry); !s.ok()) return Fail(nullptr, s.reason());
    result.outcome = SendOutcome::kSentAndVerified;
    return result;
  }

  const std::vector<std::string>& reports_;
  SendJournal& journal_;
  const SendJobOptions& options_;
  const std::function<void(size_t, const ReportResult&)>& onDone_;
  const std::string destination_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> fatalSeen_{false};
  std::mutex mutex_;
  std::string fatal_;
  SendSummary summary_;
};

}  // namespace

std::string ContentHash(const std::vector<uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

SendSummary RunSendJob(const std::vector<std::string>& reports, SendJournal& journal, const SendJobOptions& options,
                       const std::function<void(size_t index, const ReportResult&)>& onDone) {
  Job job(reports, journal, options, onDone);
  const size_t workers = std::max<size_t>(1, std::min<size_t>(size_t(std::max(1, options.associations)), reports.size()));
  std::vector<std::thread> threads;
  for (size_t t = 1; t < workers; ++t) {
    try {
      threads.emplace_back([&] { job.Work(); });
    } catch (const std::system_error&) {
      break;  // fewer associations: the others share the work
    }
  }
  job.Work();
  for (std::thread& t : threads) t.join();
  return job.TakeSummary();
}

}  // namespace pelmora::exchange
