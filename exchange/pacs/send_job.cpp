#include "exchange/pacs/send_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "exchange/derived_uid.h"
#include "base/file_io.h"
#include "page/read_report.h"

namespace pelmora::exchange {
namespace {

struct FileStamp {
  int64_t size = -1, mtimeNs = -1;
  bool operator==(const FileStamp&) const = default;
};

bool Stamp(const std::string& path, FileStamp& stamp, std::string& reason) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    reason = SystemReason(errno);
    return false;
  }
  stamp.size = info.st_size;
  stamp.mtimeNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

// One report on its way: what was found of it, and where it stands.
struct Item {
  size_t index = 0;
  const std::string* path = nullptr;
  bool done = false;      // result is final
  bool askFirst = false;  // tried before: the PACS may hold it already
  JournalEntry entry;
  ConvertedReport converted;
  ReportResult result;
};

// What the workers share. Each worker takes reports in batches; while it
// sends one batch, the next is read and converted on a helper thread. The
// journal records a batch in one transaction before it is sent (so that a
// rerun asks the PACS before sending any of them again) and in one after it
// is verified.
class Job {
 public:
  Job(const std::vector<std::string>& reports, SendJournal& journal, const SendJobOptions& options,
      const std::function<void(size_t, const ReportResult&)>& onDone)
      : reports_(reports), journal_(journal), options_(options), onDone_(onDone),
        destination_(DestinationKey(options.address)) {
    summary_.results.resize(reports.size());
    const size_t workers = size_t(std::max(1, options.associations));
    batch_ = std::clamp<size_t>(reports.size() / (workers * 4), 1, 16);
  }

  void Work() {
    PacsConnection connection(options_.address);
    std::future<std::vector<Item>> next = std::async(std::launch::async, [this] { return Prepare(Take()); });
    for (;;) {
      std::vector<Item> items = next.get();
      if (items.empty()) break;
      next = std::async(std::launch::async, [this] { return Prepare(Take()); });
      Send(connection, items);
      for (Item& item : items) Finish(item.index, std::move(item.result));
    }
    connection.Close();
  }

  SendSummary TakeSummary() {
    for (ReportResult& r : summary_.results) {
      if (r.outcome == SendOutcome::kNotAttempted && r.reason.empty())
        r.reason = fatal_.empty() ? "interrupted" : "not sent: " + fatal_;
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

  // The next batch of reports; none once the job is stopping.
  std::vector<Item> Take() {
    std::vector<Item> items;
    if (Stopping()) return items;
    const size_t first = next_.fetch_add(batch_);
    for (size_t i = first; i < std::min(first + batch_, reports_.size()); ++i) {
      items.emplace_back();
      items.back().index = i;
      items.back().path = &reports_[i];
    }
    return items;
  }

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
  NetResult WithRetries(Step step) {
    for (int attempt = 0;; ++attempt) {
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

  static void Fail(Item& item, std::string reason, int statusCode = -1) {
    item.done = true;
    item.result.outcome = SendOutcome::kFailed;
    item.result.reason = reason;
    item.entry.state = JournalState::kFailed;
    item.entry.lastError = std::move(reason);
    item.entry.statusCode = statusCode;
  }

  // Reads and converts the reports of a batch; what needs no sending is
  // finished here (already verified, unreadable, not a valid report).
  // Conversion takes longer than sending on a local network, so each
  // worker's share of the processors converts the batch at once.
  std::vector<Item> Prepare(std::vector<Item> items) {
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::clamp<size_t>(processors / size_t(std::max(1, options_.associations)), 1, items.size() ? items.size() : 1);
    std::atomic<size_t> next{0};
    const auto work = [&] {
      for (size_t i; (i = next.fetch_add(1)) < items.size();) PrepareOne(items[i]);
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;
      }
    }
    work();
    for (std::thread& t : helpers) t.join();
    return items;
  }

  void PrepareOne(Item& item) {
    const std::string& path = *item.path;
    ReportResult& result = item.result;
    const auto failUnrecorded = [&](std::string reason) {
      item.done = true;
      result.outcome = SendOutcome::kFailed;
      result.reason = std::move(reason);
    };
    std::string reason;
    FileStamp before;
    if (!Stamp(path, before, reason)) return failUnrecorded(reason);
    const std::optional<JournalEntry> previous = journal_.Find(destination_, options_.kind, path);
    result.size = before.size;
    if (previous && previous->state == JournalState::kVerified && previous->size == before.size &&
        previous->mtimeNs == before.mtimeNs) {
      item.done = true;
      result.outcome = SendOutcome::kAlreadyVerified;
      return;
    }
    std::vector<uint8_t> bytes;
    if (const Status read = page::ReadReport(path, bytes); !read.ok()) return failUnrecorded(read.reason());
    FileStamp after;
    if (!Stamp(path, after, reason)) return failUnrecorded(reason);
    if (!(after == before)) return failUnrecorded("the report changed while it was read; it is sent by the next run");

    JournalEntry& entry = item.entry;
    entry.destination = destination_;
    entry.kind = options_.kind;
    entry.path = path;
    entry.size = before.size;
    entry.mtimeNs = before.mtimeNs;
    entry.sha256 = ContentHash(bytes);
    if (previous && previous->state == JournalState::kVerified && previous->sha256 == entry.sha256) {
      // Touched but not changed: the verified object stands.
      entry = *previous;
      entry.size = before.size;
      entry.mtimeNs = before.mtimeNs;
      item.done = true;
      result.outcome = SendOutcome::kAlreadyVerified;
      if (Status s = journal_.Put(entry); !s.ok()) failUnrecorded(s.reason());
      return;
    }
    result.changed = previous && previous->state == JournalState::kVerified;

    if (Status s = options_.convert(bytes, item.converted); !s.ok()) {
      Fail(item, s.reason());
      if (Status w = journal_.Put(entry); !w.ok()) result.reason += "; " + w.reason();
      return;
    }
    ConvertedReport& c = item.converted;
    result.warnings = std::move(c.warnings);
    entry.sopClassUid = c.sopClassUid;
    entry.sopInstanceUid = c.sopInstanceUid;
    entry.studyInstanceUid = c.studyInstanceUid;
    entry.seriesInstanceUid = c.seriesInstanceUid;
    entry.patientName = c.patientName;
    entry.patientId = c.patientId;
    entry.studyDate = c.studyDate;
    // The same object tried before may have reached the PACS (a kill or a
    // lost answer after the C-STORE): ask before sending it again.
    item.askFirst = previous && previous->sopInstanceUid == entry.sopInstanceUid &&
                    previous->state != JournalState::kVerified && previous->attempts > 0;
    entry.attempts = item.askFirst ? previous->attempts : 0;
    entry.state = item.askFirst && previous->state == JournalState::kSent ? JournalState::kSent
                                                                          : JournalState::kConverted;
  }

  static StoredObject Object(const JournalEntry& e) {
    return {e.sopClassUid, e.sopInstanceUid, e.studyInstanceUid, e.seriesInstanceUid};
  }

  // Asks the PACS about the items given; marks those it holds verified.
  // False when it could not be asked (the items say why).
  bool Verify(PacsConnection& connection, const std::vector<Item*>& items, const char* context) {
    std::vector<StoredObject> objects;
    for (const Item* item : items) objects.push_back(Object(item->entry));
    std::vector<bool> found;
    const NetResult asked = WithRetries([&] { return connection.FindAll(objects, found); });
    if (!asked.ok()) {
      for (Item* item : items) {
        item->done = true;
        item->result.outcome = SendOutcome::kFailed;
        item->result.reason = context + asked.reason;
        item->entry.lastError = item->result.reason;
      }
      return false;
    }
    for (size_t i = 0; i < items.size(); ++i) {
      if (!found[i]) continue;
      items[i]->done = true;
      items[i]->result.outcome = SendOutcome::kSentAndVerified;
      items[i]->entry.state = JournalState::kVerified;
      items[i]->entry.lastError.clear();
      items[i]->entry.statusCode = -1;
    }
    return true;
  }

  void Record(const std::vector<Item*>& items) {
    std::vector<const JournalEntry*> entries;
    for (const Item* item : items) entries.push_back(&item->entry);
    if (Status s = journal_.PutAll(entries); !s.ok()) {
      for (Item* item : items) {
        item->result.outcome = SendOutcome::kFailed;
        item->result.reason = s.reason();
      }
      SetFatal(s.reason());
    }
  }

  void Send(PacsConnection& connection, std::vector<Item>& batch) {
    std::vector<Item*> open, askFirst;
    for (Item& item : batch)
      if (!item.done) (item.askFirst ? askFirst : open).push_back(&item);
    if (open.empty() && askFirst.empty()) return;
    if (Stopping()) {
      for (Item& item : batch)
        if (!item.done) item.result.outcome = SendOutcome::kNotAttempted;
      return;
    }
    if (!askFirst.empty() && Verify(connection, askFirst, "")) {
      for (Item* item : askFirst)
        if (!item->done) open.push_back(item);
    }
    // Counted as tried before the C-STOREs, so that a kill during them makes
    // the rerun ask first.
    for (Item* item : open) ++item->entry.attempts;
    Record(open);
    if (Stopping()) {
      for (Item* item : open) item->result.outcome = SendOutcome::kNotAttempted;
      return;
    }
    std::vector<Item*> stored, all = open;
    for (Item* item : askFirst)
      if (item->done) all.push_back(item);
    for (Item* item : open) {
      if (Stopping()) {
        item->result.outcome = SendOutcome::kNotAttempted;
        continue;
      }
      int tries = 0;
      const NetResult r = WithRetries([&] {
        if (++tries > 1) ++item->entry.attempts;
        return connection.Store(item->converted.file);
      });
      item->converted.file = {};
      if (r.ok()) {
        item->entry.state = JournalState::kSent;
        item->entry.lastError.clear();
        item->entry.statusCode = -1;
        stored.push_back(item);
      } else if (r.kind == NetResult::kFatal || Stopping()) {
        item->result.outcome = SendOutcome::kNotAttempted;
        item->result.reason = r.reason;
        item->entry.lastError = r.reason;
      } else {
        Fail(*item, r.reason, r.statusCode);
      }
    }
    if (!stored.empty() && Verify(connection, stored, "stored, not verified: ")) {
      for (Item* item : stored)
        if (!item->done) Fail(*item, "the PACS took it but does not find it when asked");
    }
    Record(all);
  }

  const std::vector<std::string>& reports_;
  SendJournal& journal_;
  const SendJobOptions& options_;
  const std::function<void(size_t, const ReportResult&)>& onDone_;
  const std::string destination_;
  size_t batch_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> fatalSeen_{false};
  std::mutex mutex_;
  std::string fatal_;
  SendSummary summary_;
};

}  // namespace

std::string ContentHash(const std::vector<uint8_t>& bytes) { return HexDigest(Sha256(bytes.data(), bytes.size())); }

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
