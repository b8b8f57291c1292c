// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/send_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "exchange/derived_uid.h"
#include "exchange/pacs/dicom_destination.h"
#include "exchange/pacs/send_decision.h"
#include "base/file_io.h"
#include "page/read_report.h"

namespace pelmora::exchange {
namespace {

using Clock = std::chrono::steady_clock;

Status Stamp(const std::string& path, FileStamp& stamp) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return Status::Error(StatusKind::kIoError, SystemReason(errno));
  stamp.size = info.st_size;
  stamp.mtimeNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return Status::Ok();
}

// One report on its way: what was found of it, and where it stands.
struct Item {
  size_t index = 0;
  const std::string* path = nullptr;
  bool done = false;      // result is final
  bool askFirst = false;  // the destination may hold it already
  JournalEntry entry;
  ConvertedReport converted;
  ReportResult result;
};

// The state the workers share. Each worker takes reports in batches; while
// it sends one batch, the next is read and converted on a helper thread. The
// journal records a batch in one transaction before it is stored (so that a
// rerun asks before storing any of them again) and in one after it is
// verified. A failure of the destination (kUnavailable) makes every worker
// wait the same back-off; when the tries are spent, or at a refusal for good
// (kRefused), the job stops.
class Job {
 public:
  Job(const std::vector<std::string>& reports, SendJournal& journal, const SendJobOptions& options,
      const std::function<void(size_t, const ReportResult&)>& onDone)
      : reports_(reports), journal_(journal), options_(options), onDone_(onDone),
        destination_(options.destination ? options.destination
                                         : std::shared_ptr<const SendDestination>(MakeDicomDestination(options.address))),
        key_(destination_->Key()) {
    summary_.results.resize(reports.size());
    const size_t workers = size_t(std::max(1, options.associations));
    // At least four batches a worker, as many as the destination takes.
    batch_ = std::clamp<size_t>(reports.size() / (workers * 4), 1, std::max<size_t>(1, destination_->MaxBatch()));
    ahead_ = batch_ * (workers + 1) + std::max(1u, std::thread::hardware_concurrency());
    bool known = true;
    if (Status s = journal_.Knows(key_, known); !s.ok()) SetFatal(s.reason());
    unknownDestination_ = !known;
  }

  // A sender: one session, batches from the conversion pool until it is
  // drained.
  void Work() {
    std::unique_ptr<DestinationSession> session = destination_->NewSession();
    Register(session.get(), true);
    for (;;) {
      std::vector<Item> items = TakeBatch();
      if (items.empty()) break;
      Send(*session, items);
      for (Item& item : items) Finish(item.index, std::move(item.result));
    }
    session->Close();
    Register(session.get(), false);
  }

  // A converter of the pool: every processor reads and converts reports in
  // order, whatever the number of senders, at most ahead_ reports ahead of
  // them (their objects are held in memory until sent).
  void Convert() {
    for (;;) {
      size_t index;
      {
        std::unique_lock<std::mutex> lock(queueMutex_);
        while (ready_.size() >= ahead_ && !Stopping()) queueSpace_.wait_for(lock, std::chrono::milliseconds(100));
        if (Stopping() || taken_ >= reports_.size()) break;
        index = taken_++;
      }
      Item item;
      item.index = index;
      item.path = &reports_[index];
      PrepareOne(item);
      std::lock_guard<std::mutex> lock(queueMutex_);
      ready_.push_back(std::move(item));
      queueReady_.notify_all();
    }
    std::lock_guard<std::mutex> lock(queueMutex_);
    --converters_;
    queueReady_.notify_all();
  }

  void SetConverters(size_t count) { converters_ = count; }
  void DropConverters(size_t count) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    converters_ -= count;
    queueReady_.notify_all();
  }

  // Until the job ends: a stop request cancels every session's step at once
  // (a read waiting for its timeout among them).
  void WatchForStop(const std::atomic<bool>& ended) {
    while (!ended.load()) {
      if (Stopping()) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (DestinationSession* s : sessions_) s->Cancel();
        cancelled_ = true;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(50));
    }
  }
  void EndWatch() { wake_.notify_all(); }

  SendSummary TakeSummary() {
    for (ReportResult& r : summary_.results) {
      if (r.outcome == SendOutcome::kNotAttempted && r.reason.empty())
        r.reason = fatal_.empty() ? "interrupted" : "not sent: the job stopped";
      switch (r.outcome) {
        case SendOutcome::kAlreadyVerified: ++summary_.alreadyVerified; break;
        case SendOutcome::kSentAndVerified: ++summary_.sentAndVerified; break;
        case SendOutcome::kSentNotVerified: ++summary_.sentNotVerified; break;
        case SendOutcome::kFailed: ++summary_.failed; break;
        case SendOutcome::kNotAReport: ++summary_.notReports; break;
        case SendOutcome::kNotAttempted: ++summary_.notAttempted; break;
      }
      if (r.changed) ++summary_.changed;
    }
    summary_.fatal = fatal_;
    if (unreachable_) {
      summary_.fatal += "; " + std::to_string(summary_.notAttempted) +
                        (summary_.notAttempted == 1 ? " report" : " reports") + " not sent; run again to finish";
    }
    summary_.interrupted = fatal_.empty() && options_.stop && options_.stop->load();
    return std::move(summary_);
  }

 private:
  bool Stopping() const { return fatalSeen_.load() || (options_.stop && options_.stop->load()); }

  void Register(DestinationSession* session, bool add) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (add) {
      sessions_.insert(session);
      if (cancelled_) session->Cancel();
    } else {
      sessions_.erase(session);
    }
  }

  // The next batch of converted reports: a whole batch, or what is left
  // once the converters have ended; none when all are taken.
  std::vector<Item> TakeBatch() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    for (;;) {
      if (ready_.size() >= batch_ || (converters_ == 0 && !ready_.empty())) {
        const size_t count = std::min(batch_, ready_.size());
        std::vector<Item> items(std::make_move_iterator(ready_.begin()),
                                std::make_move_iterator(ready_.begin() + ptrdiff_t(count)));
        ready_.erase(ready_.begin(), ready_.begin() + ptrdiff_t(count));
        queueSpace_.notify_all();
        return items;
      }
      if (converters_ == 0) return {};
      queueReady_.wait_for(lock, std::chrono::milliseconds(100));
    }
  }

  void Finish(size_t index, ReportResult result) {
    // The lock is held through onDone_, so calls to it never overlap, but a slow callback holds up
    // the other workers. Calls come in order of completion, not of index.
    std::lock_guard<std::mutex> lock(mutex_);
    summary_.results[index] = std::move(result);
    if (onDone_) onDone_(index, summary_.results[index]);
  }

  void SetFatal(const std::string& reason, bool unreachable = false) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (fatal_.empty()) {
        fatal_ = reason;
        unreachable_ = unreachable;
      }
    }
    fatalSeen_.store(true);
    wake_.notify_all();
  }

  // After a destination-level failure: true when the step is to be tried
  // again, after the back-off that all workers share; false when the job
  // stops (a refusal for good, the tries spent, a stop request).
  bool AfterFailure(const Status& failure) {
    if (failure.kind() == StatusKind::kInterrupted || Stopping()) return false;
    if (failure.kind() != StatusKind::kUnavailable) {
      SetFatal(failure.reason());
      return false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    const Clock::time_point now = Clock::now();
    if (now >= retryAt_) {
      // A new failure, not one of the other workers during the wait.
      if (outageTries_ >= options_.retries) {
        lock.unlock();
        SetFatal(destination_->Name() + " cannot be reached: " + failure.reason(), true);
        return false;
      }
      const double seconds = std::min(kMaxRetryWaitSeconds, options_.retryWaitSeconds * double(1 << std::min(outageTries_, 16)));
      ++outageTries_;
      retryAt_ = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
      waiting_ = true;
      if (options_.onWait) options_.onWait(seconds, failure.reason());
    }
    while (Clock::now() < retryAt_ && !Stopping()) wake_.wait_until(lock, std::min(retryAt_, Clock::now() + std::chrono::milliseconds(100)));
    return !Stopping();
  }

  // The destination answered: an outage is over.
  void Answered() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (outageTries_ == 0 && !waiting_) return;
    outageTries_ = 0;
    if (waiting_ && options_.onWait) options_.onWait(0, {});
    waiting_ = false;
  }

  // Runs a destination step until it succeeds or the job stops.
  template <typename Step>
  Status Reliably(Step step) {
    for (;;) {
      Status s = step();
      if (s.ok()) {
        Answered();
        return s;
      }
      if (!AfterFailure(s)) return s;
    }
  }

  // Changes the item only; the caller must still write the entry to the journal.
  static void Fail(Item& item, std::string reason, int statusCode = -1) {
    item.done = true;
    item.result.outcome = SendOutcome::kFailed;
    item.result.reason = reason;
    item.entry.state = JournalState::kFailed;
    item.entry.lastError = std::move(reason);
    item.entry.statusCode = statusCode;
  }

  // Reads and converts one report; what needs no sending is finished here
  // (already done, unreadable, not a valid report).
  void PrepareOne(Item& item) {
    const std::string& path = *item.path;
    ReportResult& result = item.result;
    const auto failUnrecorded = [&](std::string reason) {
      item.done = true;
      result.outcome = SendOutcome::kFailed;
      result.reason = std::move(reason);
    };
    if (Stopping()) return;
    FileStamp before;
    if (Status s = Stamp(path, before); !s.ok()) return failUnrecorded(s.reason());
    std::optional<JournalEntry> previous;
    if (Status s = journal_.Find(key_, options_.kind, path, previous); !s.ok()) {
      // A journal that cannot be read could say anything was never sent.
      SetFatal(s.reason());
      return;
    }
    const JournalEntry* row = previous ? &*previous : nullptr;
    result.size = before.size;
    if (DoneByStamp(row, before, options_.verify)) {
      item.done = true;
      result.outcome = SendOutcome::kAlreadyVerified;
      return;
    }
    std::vector<uint8_t> bytes;
    if (const Status read = page::ReadReport(path, bytes); !read.ok()) {
      if (read.kind() == StatusKind::kInvalidData) {
        item.done = true;
        result.outcome = SendOutcome::kNotAReport;
        result.reason = read.reason();
        return;
      }
      return failUnrecorded(read.reason());
    }
    FileStamp after;
    if (Status s = Stamp(path, after); !s.ok()) return failUnrecorded(s.reason());
    if (!(after == before)) return failUnrecorded("the report changed while it was read; it is sent by the next run");

    JournalEntry& entry = item.entry;
    entry.destination = key_;
    entry.kind = options_.kind;
    entry.path = path;
    entry.size = before.size;
    entry.mtimeNs = before.mtimeNs;
    entry.sha256 = ContentHash(bytes);
    if (DoneByHash(row, entry.sha256, options_.verify)) {
      // Touched but not changed: the object stands.
      entry = *previous;
      entry.size = before.size;
      entry.mtimeNs = before.mtimeNs;
      item.done = true;
      result.outcome = SendOutcome::kAlreadyVerified;
      if (Status s = journal_.Put(entry); !s.ok()) failUnrecorded(s.reason());
      return;
    }

    if (Status s = options_.convert(bytes, item.converted); !s.ok()) {
      if (s.kind() == StatusKind::kInvalidData) {
        item.done = true;
        result.outcome = SendOutcome::kNotAReport;
        result.reason = s.reason();
        entry.state = JournalState::kFailed;
        entry.lastError = s.reason();
      } else {
        Fail(item, s.reason());
      }
      if (Status w = journal_.Put(entry); !w.ok()) result.reason += "; " + w.reason();
      return;
    }
    result.warnings = std::move(item.converted.warnings);
    entry.identity = item.converted.identity;
    if (!row) {
      if (Status s = journal_.OtherObjects(key_, options_.kind, path, result.otherObjects); !s.ok()) {
        SetFatal(s.reason());
        return;
      }
    }
    const SendPlan plan = PlanSend(row, entry.identity, unknownDestination_, options_.verify);
    result.changed = plan.changed;
    item.askFirst = plan.askFirst;
    entry.attempts = plan.attempts;
    entry.state = plan.state;
  }

  // Asks the destination about the items given; marks those it holds
  // verified. False when it could not be asked (the job stops then). Asking
  // first, a destination that refuses to be asked is taken to hold none:
  // the objects are stored, and their verification says why it fails.
  bool Verify(DestinationSession& session, const std::vector<Item*>& items, bool askingFirst) {
    std::vector<const ObjectIdentity*> objects;
    for (const Item* item : items) objects.push_back(&item->entry.identity);
    std::vector<bool> held;
    for (;;) {
      // Reports tried before are asked for thoroughly; the others (a journal
      // that knows nothing of the destination) with one query a batch.
      const bool tried = std::any_of(items.begin(), items.end(), [](const Item* i) { return i->entry.attempts > 0; });
      const Status asked = askingFirst && !tried ? session.HeldAlready(objects, held)
                                                 : session.Verify(objects, options_.verify, held);
      if (asked.ok()) {
        Answered();
        break;
      }
      if (askingFirst && asked.kind() == StatusKind::kRefused) return true;
      if (!AfterFailure(asked)) return false;
    }
    for (size_t i = 0; i < items.size(); ++i) {
      if (!held[i]) continue;
      items[i]->done = true;
      items[i]->result.outcome = SendOutcome::kSentAndVerified;
      items[i]->entry.state = JournalState::kVerified;
      items[i]->entry.lastError.clear();
      items[i]->entry.statusCode = -1;
    }
    return true;
  }

  bool Record(const std::vector<Item*>& items) {
    std::vector<const JournalEntry*> entries;
    for (const Item* item : items) entries.push_back(&item->entry);
    if (Status s = journal_.PutAll(entries); !s.ok()) {
      for (Item* item : items) {
        item->done = true;
        item->result.outcome = SendOutcome::kFailed;
        item->result.reason = s.reason();
      }
      SetFatal(s.reason());
      return false;
    }
    return true;
  }

  static void LeaveUnsent(const std::vector<Item*>& items) {
    for (Item* item : items) {
      if (item->done) continue;
      item->result.outcome = SendOutcome::kNotAttempted;
    }
  }

  void Send(DestinationSession& session, std::vector<Item>& batch) {
    std::vector<Item*> open, askFirst, all;
    for (Item& item : batch) {
      if (item.done) continue;
      (item.askFirst ? askFirst : open).push_back(&item);
      all.push_back(&item);
    }
    if (all.empty()) return;
    // The destination first: while it cannot be reached the journal stays
    // as it was.
    if (Stopping() || !Reliably([&] { return session.Open(); }).ok()) return LeaveUnsent(all);
    if (!askFirst.empty()) {
      if (!Verify(session, askFirst, true)) return LeaveUnsent(all);
      for (Item* item : askFirst)
        if (!item->done) open.push_back(item);
    }
    // Counted as tried before the stores, so that a kill during them makes
    // the rerun ask first.
    for (Item* item : open) ++item->entry.attempts;
    if (!Record(open) || Stopping()) return LeaveUnsent(all);

    std::vector<Item*> stored, pending = open;
    while (!pending.empty()) {
      std::vector<OutgoingObject> objects;
      for (Item* item : pending) objects.push_back({&item->converted.file, &item->entry.identity});
      std::vector<StoreResult> results;
      const Status s = session.Store(objects, results);
      for (size_t i = 0; i < results.size(); ++i) {
        Item* item = pending[i];
        std::vector<uint8_t>().swap(item->converted.file);  // its memory, not only its size
        if (results[i].status.ok()) {
          item->entry.state = JournalState::kSent;
          item->entry.lastError.clear();
          item->entry.statusCode = -1;
          stored.push_back(item);
        } else {
          Fail(*item, results[i].status.reason(), results[i].statusCode);
        }
      }
      pending.erase(pending.begin(), pending.begin() + ptrdiff_t(results.size()));
      if (s.ok()) {
        Answered();
        break;
      }
      if (pending.empty() || !AfterFailure(s)) break;
      // The object the failure came at may have arrived: counted as tried again.
      ++pending.front()->entry.attempts;
    }
    if (options_.verify == VerifyMode::kNone) {
      for (Item* item : stored) {
        item->done = true;
        item->result.outcome = SendOutcome::kSentNotVerified;
      }
    } else if (!stored.empty() && Verify(session, stored, false)) {
      for (Item* item : stored)
        if (!item->done)
          Fail(*item, options_.verify == VerifyMode::kCommit ? "the PACS took it but does not commit to keeping it"
                                                             : "the PACS took it but does not find it when asked");
    }
    LeaveUnsent(all);
    Record(all);
  }

  const std::vector<std::string>& reports_;
  SendJournal& journal_;
  const SendJobOptions& options_;
  const std::function<void(size_t, const ReportResult&)>& onDone_;
  const std::shared_ptr<const SendDestination> destination_;
  const std::string key_;
  bool unknownDestination_ = false;
  size_t batch_, ahead_;
  // The conversion pool's queue of converted reports.
  std::mutex queueMutex_;
  std::condition_variable queueReady_, queueSpace_;
  std::deque<Item> ready_;
  size_t taken_ = 0, converters_ = 0;
  std::atomic<bool> fatalSeen_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::set<DestinationSession*> sessions_;
  bool cancelled_ = false;
  std::string fatal_;
  bool unreachable_ = false;
  int outageTries_ = 0;
  bool waiting_ = false;
  Clock::time_point retryAt_{};
  SendSummary summary_;
};

}  // namespace

// Tells a report that was only touched from one whose content changed.
std::string ContentHash(const std::vector<uint8_t>& bytes) { return HexDigest(Sha256(bytes.data(), bytes.size())); }

SendSummary RunSendJob(const std::vector<std::string>& reports, SendJournal& journal, const SendJobOptions& options,
                       const std::function<void(size_t index, const ReportResult&)>& onDone) {
  Job job(reports, journal, options, onDone);
  std::atomic<bool> ended{false};
  std::thread watcher([&] { job.WatchForStop(ended); });
  // The conversion pool on every processor; the senders on their sessions.
  const size_t converters = std::max<size_t>(
      1, std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), reports.size()));
  std::vector<std::thread> pool;
  job.SetConverters(converters);
  for (size_t t = 0; t < converters; ++t) {
    try {
      pool.emplace_back([&] { job.Convert(); });
    } catch (const std::system_error&) {
      if (t == 0) throw;
      job.DropConverters(converters - t);  // fewer converters: the others share the work
      break;
    }
  }
  const size_t workers = std::max<size_t>(1, std::min<size_t>(size_t(std::max(1, options.associations)), reports.size()));
  std::vector<std::thread> threads;
  for (size_t t = 1; t < workers; ++t) {
    try {
      threads.emplace_back([&] { job.Work(); });
    } catch (const std::system_error&) {
      break;  // fewer sessions: the others share the work
    }
  }
  job.Work();
  for (std::thread& t : threads) t.join();
  for (std::thread& t : pool) t.join();
  ended.store(true);
  job.EndWatch();
  watcher.join();
  return job.TakeSummary();
}

}  // namespace pelmora::exchange
