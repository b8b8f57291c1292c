// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/dicom_destination.h"

#include <chrono>
#include <mutex>
#include <set>

#include "dcmtk/config/osconfig.h"  // first, as DCMTK requires
#include "dcmtk/dcmdata/dcuid.h"
#include "exchange/pacs/commit_listener.h"

namespace pelmora::exchange {
namespace {

// The listener for Storage Commitment answers, started when first needed and
// shared by the sessions of a destination.
class CommitAnswers {
 public:
  explicit CommitAnswers(const PacsAddress& address) : address_(address) {}
  Status Get(CommitListener*& listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) {
      started_ = true;
      if (address_.commitPort <= 0) {
        status_ = Status::Error(StatusKind::kRefused,
                                "verification by Storage Commitment needs the port where the PACS sends its answers "
                                "(--commit-port)");
      } else {
        listener_ = std::make_unique<CommitListener>();
        status_ = listener_->Start(address_.commitPort, address_.callingAet);
      }
    }
    listener = listener_.get();
    return status_;
  }
  void Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (listener_) listener_->Cancel();
  }

 private:
  const PacsAddress address_;
  std::mutex mutex_;
  bool started_ = false;
  Status status_;
  std::unique_ptr<CommitListener> listener_;
};

class DicomSession : public DestinationSession {
 public:
  DicomSession(const PacsAddress& address, std::shared_ptr<CommitAnswers> commits)
      : address_(address), connection_(address), commits_(std::move(commits)) {}

  Status Open() override { return connection_.Open(); }
  void Close() override { connection_.Close(); }
  void Cancel() override {
    connection_.Cancel();
    commits_->Cancel();
  }

  Status Store(const std::vector<OutgoingObject>& objects, std::vector<StoreResult>& results) override {
    results.clear();
    for (const OutgoingObject& object : objects) {
      StoreResult result;
      result.status = connection_.Store(*object.file, result.statusCode);
      const StatusKind kind = result.status.kind();
      if (kind == StatusKind::kUnavailable || kind == StatusKind::kRefused || kind == StatusKind::kInterrupted)
        return result.status;
      results.push_back(std::move(result));
    }
    return Status::Ok();
  }

  Status Verify(const std::vector<const ObjectIdentity*>& objects, VerifyMode mode, std::vector<bool>& held) override {
    if (mode == VerifyMode::kCommit) return Commit(objects, held);
    if (mode != VerifyMode::kFind)
      return Status::Error(StatusKind::kRefused, std::string("cannot verify by ") + VerifyModeName(mode));
    return Find(objects, held, false);
  }

  // One list query: a PACS that does not match lists says none is held, and
  // they are stored (the same UIDs: it keeps one of each).
  Status HeldAlready(const std::vector<const ObjectIdentity*>& objects, std::vector<bool>& held) override {
    const Status s = Find(objects, held, /*oneQuery=*/true);
    if (s.kind() == StatusKind::kRefused) held.assign(objects.size(), false);
    return s;
  }

 private:
  // C-FIND. A query that fails on an association that was just opened,
  // twice in a row, is refused by the PACS rather than lost on the way:
  // retrying it mends nothing.
  Status Find(const std::vector<const ObjectIdentity*>& objects, std::vector<bool>& held, bool oneQuery) {
    Status s = connection_.FindAll(objects, held, oneQuery);
    for (int again = 0; again < 2 && s.kind() == StatusKind::kUnavailable; ++again) {
      if (Status opened = connection_.Open(); !opened.ok()) return opened;
      if (again == 1)
        return Status::Error(
            StatusKind::kRefused,
            "the PACS takes an association but ends every query (C-FIND): " + s.reason() +
                "; likely cause: it does not allow queries from AE title " + address_.callingAet +
                "; allow them there, or verify by Storage Commitment or not at all (--verify commit or none)");
      s = connection_.FindAll(objects, held, oneQuery);
    }
    return s;
  }

  // Storage Commitment: the request on our association, the answer on the
  // PACS's, within the time a query may take.
  Status Commit(const std::vector<const ObjectIdentity*>& objects, std::vector<bool>& held) {
    held.assign(objects.size(), false);
    CommitListener* listener = nullptr;
    if (Status s = commits_->Get(listener); !s.ok()) return s;
    char uid[100];
    const std::string transaction = dcmGenerateUniqueIdentifier(uid);
    if (Status s = connection_.RequestCommitment(objects, transaction); !s.ok()) return s;
    std::set<std::string> committed;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(QueryTimeLimitSeconds(address_.timeoutSeconds));
    if (Status s = listener->Wait(transaction, deadline, committed); !s.ok()) return s;
    for (size_t i = 0; i < objects.size(); ++i) held[i] = committed.count(objects[i]->sopInstanceUid) > 0;
    return Status::Ok();
  }

  const PacsAddress address_;
  PacsConnection connection_;
  std::shared_ptr<CommitAnswers> commits_;
};

class DicomDestination : public SendDestination {
 public:
  explicit DicomDestination(PacsAddress address)
      : address_(std::move(address)), commits_(std::make_shared<CommitAnswers>(address_)) {}
  std::string Key() const override { return DestinationKey(address_); }
  std::string Name() const override { return "the PACS at " + address_.host + ":" + std::to_string(address_.port); }
  std::unique_ptr<DestinationSession> NewSession() const override {
    return std::make_unique<DicomSession>(address_, commits_);
  }
  // C-STOREs go one by one whatever the batch; what a batch costs besides
  // (two synchronous journal commits, one or two C-FINDs) was a tenth of a
  // one-association send at 16 a batch.
  size_t MaxBatch() const override { return 64; }

 private:
  const PacsAddress address_;
  std::shared_ptr<CommitAnswers> commits_;
};

}  // namespace

std::unique_ptr<SendDestination> MakeDicomDestination(const PacsAddress& address) {
  return std::make_unique<DicomDestination>(address);
}

}  // namespace pelmora::exchange
