// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/dicom_destination.h"

namespace pelmora::exchange {
namespace {

class DicomSession : public DestinationSession {
 public:
  explicit DicomSession(const PacsAddress& address) : address_(address), connection_(address) {}

  Status Open() override { return connection_.Open(); }
  void Close() override { connection_.Close(); }
  void Cancel() override { connection_.Cancel(); }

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
    if (mode != VerifyMode::kFind)
      return Status::Error(StatusKind::kRefused, std::string("cannot verify by ") + VerifyModeName(mode));
    // A query that fails on an association that was just opened, twice in a
    // row, is refused by the PACS rather than lost on the way: retrying it
    // mends nothing.
    Status s = connection_.FindAll(objects, held);
    for (int again = 0; again < 2 && s.kind() == StatusKind::kUnavailable; ++again) {
      if (Status opened = connection_.Open(); !opened.ok()) return opened;
      if (again == 1)
        return Status::Error(
            StatusKind::kRefused,
            "the PACS takes an association but ends every query (C-FIND): " + s.reason() +
                "; likely cause: it does not allow queries from AE title " + address_.callingAet +
                "; allow them there, or verify by Storage Commitment or not at all (--verify commit or none)");
      s = connection_.FindAll(objects, held);
    }
    return s;
  }

 private:
  const PacsAddress address_;
  PacsConnection connection_;
};

class DicomDestination : public SendDestination {
 public:
  explicit DicomDestination(PacsAddress address) : address_(std::move(address)) {}
  std::string Key() const override { return DestinationKey(address_); }
  std::string Name() const override { return "the PACS at " + address_.host + ":" + std::to_string(address_.port); }
  std::unique_ptr<DestinationSession> NewSession() const override { return std::make_unique<DicomSession>(address_); }

 private:
  const PacsAddress address_;
};

}  // namespace

std::unique_ptr<SendDestination> MakeDicomDestination(const PacsAddress& address) {
  return std::make_unique<DicomDestination>(address);
}

}  // namespace pelmora::exchange
