// SPDX-License-Identifier: Apache-2.0
#include "exchange/dicomweb/dicomweb_destination.h"

#include <map>

namespace pelmora::exchange {
namespace {

class DicomWebSession : public DestinationSession {
 public:
  explicit DicomWebSession(const DicomWebSettings& settings) : client_(settings) {}

  // HTTP needs no association: the first request connects, and keeps the
  // connection for the next.
  Status Open() override { return Status::Ok(); }
  void Close() override {}
  void Cancel() override { client_.Cancel(); }

  Status Store(const std::vector<OutgoingObject>& objects, std::vector<StoreResult>& results) override {
    results.clear();
    std::vector<DicomWebClient::Object> batch;
    for (const OutgoingObject& o : objects) batch.push_back({o.file, o.identity->sopInstanceUid});
    std::vector<DicomWebClient::Stored> stored;
    if (Status s = client_.Store(batch, stored); !s.ok()) return s;
    for (DicomWebClient::Stored& r : stored) results.push_back({std::move(r.status), r.code});
    return Status::Ok();
  }

  Status Verify(const std::vector<const ObjectIdentity*>& objects, VerifyMode mode, std::vector<bool>& held) override {
    held.assign(objects.size(), false);
    if (mode != VerifyMode::kFind)
      return Status::Error(StatusKind::kRefused, std::string("a DICOMweb archive cannot verify by ") + VerifyModeName(mode) +
                                                     " (use --verify find or none)");
    // One query per study: the reports of one exam share it.
    std::map<std::string, std::set<std::string>> studies;
    for (const ObjectIdentity* o : objects) studies[o->studyInstanceUid];
    for (auto& [study, uids] : studies)
      if (Status s = client_.FindInstances(study, uids); !s.ok()) return s;
    for (size_t i = 0; i < objects.size(); ++i)
      held[i] = studies[objects[i]->studyInstanceUid].count(objects[i]->sopInstanceUid) > 0;
    return Status::Ok();
  }

 private:
  DicomWebClient client_;
};

class DicomWebDestination : public SendDestination {
 public:
  explicit DicomWebDestination(DicomWebSettings settings) : settings_(std::move(settings)) {
    while (!settings_.url.empty() && settings_.url.back() == '/') settings_.url.pop_back();
  }
  std::string Key() const override { return settings_.url; }
  std::string Name() const override { return "the archive at " + settings_.url; }
  std::unique_ptr<DestinationSession> NewSession() const override {
    return std::make_unique<DicomWebSession>(settings_);
  }

 private:
  DicomWebSettings settings_;
};

}  // namespace

std::unique_ptr<SendDestination> MakeDicomWebDestination(const DicomWebSettings& settings) {
  return std::make_unique<DicomWebDestination>(settings);
}

}  // namespace pelmora::exchange
