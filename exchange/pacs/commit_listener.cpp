// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/commit_listener.h"

#include <cstring>

#include "dcmtk/config/osconfig.h"  // first, as DCMTK requires
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcsequen.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dimse.h"

namespace pelmora::exchange {

struct CommitListener::Network {
  T_ASC_Network* net = nullptr;
};

CommitListener::CommitListener() = default;

CommitListener::~CommitListener() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  if (thread_.joinable()) thread_.join();
  if (network_ && network_->net) ASC_dropNetwork(&network_->net);
}

Status CommitListener::Start(int port, const std::string& aet) {
  aet_ = aet;
  network_ = std::make_unique<Network>();
  OFCondition cond = ASC_initializeNetwork(NET_ACCEPTOR, port, 5, &network_->net);
  if (cond.bad())
    return Status::Error(StatusKind::kRefused, "cannot listen on port " + std::to_string(port) +
                                                   " for the PACS's storage commitment answers: " + cond.text());
  thread_ = std::thread([this] { Serve(); });
  return Status::Ok();
}

void CommitListener::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  answered_.notify_all();
}

Status CommitListener::Wait(const std::string& uid, std::chrono::steady_clock::time_point deadline,
                            std::set<std::string>& committed) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (cancelled_) return Status::Error(StatusKind::kInterrupted, "interrupted");
    if (auto it = answers_.find(uid); it != answers_.end()) {
      committed = std::move(it->second);
      answers_.erase(it);
      return Status::Ok();
    }
    if (answered_.wait_until(lock, deadline) == std::cv_status::timeout && !answers_.count(uid))
      return Status::Error(StatusKind::kUnavailable, "the PACS did not report on the storage commitment in time");
  }
}

namespace {

std::string Text(DcmItem* item, const DcmTagKey& tag) {
  OFString value;
  if (!item || item->findAndGetOFString(tag, value).bad()) return {};
  return value.c_str();
}

}  // namespace

void CommitListener::Serve() {
  const char* abstracts[] = {UID_StorageCommitmentPushModelSOPClass};
  const char* syntaxes[] = {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax};
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
    }
    T_ASC_Association* association = nullptr;
    // A second at a time, so that stop_ is seen.
    OFCondition cond = ASC_receiveAssociation(network_->net, &association, ASC_DEFAULTMAXPDU, nullptr, nullptr,
                                              OFFalse, DUL_NOBLOCK, 1);
    if (cond.bad()) {
      if (association) ASC_destroyAssociation(&association);
      continue;
    }
    char called[65] = "";
    ASC_getAPTitles(association->params, nullptr, 0, called, sizeof called, nullptr, 0);
    if (aet_ != called) {
      T_ASC_RejectParameters reject = {ASC_RESULT_REJECTEDPERMANENT, ASC_SOURCE_SERVICEUSER,
                                       ASC_REASON_SU_CALLEDAETITLENOTRECOGNIZED};
      ASC_rejectAssociation(association, &reject);
      ASC_dropAssociation(association);
      ASC_destroyAssociation(&association);
      continue;
    }
    // The PACS reports as the service's SCP: its role is taken as proposed.
    ASC_acceptContextsWithPreferredTransferSyntaxes(association->params, abstracts, 1, syntaxes, 2,
                                                    ASC_SC_ROLE_SCUSCP);
    if (ASC_acknowledgeAssociation(association).good()) {
      for (;;) {
        T_ASC_PresentationContextID context = 0;
        T_DIMSE_Message message;
        cond = DIMSE_receiveCommand(association, DIMSE_BLOCKING, 0, &context, &message, nullptr);
        if (cond == DUL_PEERREQUESTEDRELEASE) {
          ASC_acknowledgeRelease(association);
          break;
        }
        if (cond.bad()) break;
        if (message.CommandField != DIMSE_N_EVENT_REPORT_RQ) break;
        const T_DIMSE_N_EventReportRQ& request = message.msg.NEventReportRQ;
        DcmDataset* info = nullptr;
        if (request.DataSetType == DIMSE_DATASET_PRESENT &&
            DIMSE_receiveDataSetInMemory(association, DIMSE_BLOCKING, 0, &context, &info, nullptr, nullptr).bad())
          break;
        std::set<std::string> committed;
        const std::string transaction = Text(info, DCM_TransactionUID);
        DcmSequenceOfItems* referenced = nullptr;
        if (info && info->findAndGetSequence(DCM_ReferencedSOPSequence, referenced).good() && referenced)
          for (unsigned long i = 0; i < referenced->card(); ++i)
            committed.insert(Text(referenced->getItem(i), DCM_ReferencedSOPInstanceUID));
        delete info;

        T_DIMSE_Message answer;
        std::memset(&answer, 0, sizeof answer);
        answer.CommandField = DIMSE_N_EVENT_REPORT_RSP;
        T_DIMSE_N_EventReportRSP& response = answer.msg.NEventReportRSP;
        response.MessageIDBeingRespondedTo = request.MessageID;
        response.DimseStatus = STATUS_Success;
        response.DataSetType = DIMSE_DATASET_NULL;
        OFStandard::strlcpy(response.AffectedSOPClassUID, request.AffectedSOPClassUID,
                            sizeof response.AffectedSOPClassUID);
        OFStandard::strlcpy(response.AffectedSOPInstanceUID, request.AffectedSOPInstanceUID,
                            sizeof response.AffectedSOPInstanceUID);
        response.EventTypeID = request.EventTypeID;
        response.opts = O_NEVENTREPORT_AFFECTEDSOPCLASSUID | O_NEVENTREPORT_AFFECTEDSOPINSTANCEUID |
                        O_NEVENTREPORT_EVENTTYPEID;
        (void)DIMSE_sendMessageUsingMemoryData(association, context, &answer, nullptr, nullptr, nullptr, nullptr);
        if (!transaction.empty()) {
          std::lock_guard<std::mutex> lock(mutex_);
          answers_[transaction] = std::move(committed);
          answered_.notify_all();
        }
      }
    }
    ASC_dropAssociation(association);
    ASC_destroyAssociation(&association);
  }
}

}  // namespace pelmora::exchange
