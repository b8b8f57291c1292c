// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/pacs_connection.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include "dcmtk/config/osconfig.h"  // first, as DCMTK requires
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcistrmb.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dcmlayer.h"
#include "dcmtk/dcmnet/dcmtrans.h"
#include "dcmtk/dcmnet/dimse.h"
#include "dcmtk/dcmnet/dul.h"
#include "dcmtk/dcmtls/tlslayer.h"
#include "dcmtk/oflog/oflog.h"
#include "exchange/pacs/tcp_connect.h"
#include "exchange/pacs/tls_layer.h"

namespace pelmora::exchange {
namespace {

// DCMTK's own once-only set-up: its log stays quiet (our messages name what
// failed), and the RLE decoder lets a compressed object go out uncompressed
// when the PACS takes only that.
void SetUpToolkit() {
  // The log level and the codec list belong to the whole process, so several connections must not
  // set them up twice.
  static std::once_flag once;
  std::call_once(once, [] {
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    DcmRLEDecoderRegistration::registerCodecs();
  });
}

// What we propose: each storage class with its transfer syntaxes, best
// first. An image goes as RLE Lossless (a tenth of the size) where the PACS
// takes it, on a context of its own so that a PACS that takes both cannot
// pick the larger form; else uncompressed, explicit VR before implicit.
// Context IDs are odd, as the standard wants.
const char* kRle[] = {UID_RLELosslessTransferSyntax};
const char* kPlainSyntaxes[] = {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax};
const char* kImplicitOnly[] = {UID_LittleEndianImplicitTransferSyntax};
struct Proposal {
  T_ASC_PresentationContextID id;
  const char* abstractSyntax;
  const char** syntaxes;
  int count;
};
const Proposal kProposals[] = {
    {1, UID_SecondaryCaptureImageStorage, kRle, 1},
    {3, UID_SecondaryCaptureImageStorage, kPlainSyntaxes, 2},
    {5, UID_EncapsulatedPDFStorage, kPlainSyntaxes, 2},
    {7, UID_FINDStudyRootQueryRetrieveInformationModel, kPlainSyntaxes, 2},
    {9, UID_VerificationSOPClass, kImplicitOnly, 1},
    {11, UID_StorageCommitmentPushModelSOPClass, kPlainSyntaxes, 2},
};

// How well an accepted transfer syntax suits an object stored in syntax
// own: the object's own syntax needs no recoding; the uncompressed ones take
// any object once decoded. -1: not usable.
int SyntaxRank(const std::string& accepted, const char* own) {
  if (accepted == own) return 0;
  if (accepted == UID_LittleEndianExplicitTransferSyntax) return 1;
  if (accepted == UID_LittleEndianImplicitTransferSyntax) return 2;
  return -1;
}

// The accepted context for sopClass that suits an object in syntax own
// best, and its transfer syntax; 0 when none does. (DCMTK's own look-up
// falls back to an uncompressed context without saying so.)
T_ASC_PresentationContextID ChooseContext(T_ASC_Association* association, const std::string& sopClass,
                                          const char* own, std::string& syntax) {
  T_ASC_PresentationContextID best = 0;
  int bestRank = -1;
  for (const Proposal& p : kProposals) {
    if (sopClass != p.abstractSyntax) continue;
    T_ASC_PresentationContext pc;
    if (ASC_findAcceptedPresentationContext(association->params, p.id, &pc).bad()) continue;
    if (pc.resultReason != ASC_P_ACCEPTANCE) continue;
    const int rank = SyntaxRank(pc.acceptedTransferSyntax, own);
    if (rank < 0 || (bestRank >= 0 && rank >= bestRank)) continue;
    best = p.id;
    bestRank = rank;
    syntax = pc.acceptedTransferSyntax;
  }
  return best;
}

// DCMTK's texts may run over several lines; messages and the journal keep one.
std::string OneLine(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (!out.empty()) out += "; ";
      continue;
    }
    if (c == ' ' && !out.empty() && (out.back() == ' ' || out.back() == '\n')) continue;
    out += c;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == ';')) out.pop_back();
  return out;
}

std::string ConditionText(const OFCondition& cond) { return OneLine(cond.text() ? cond.text() : "unknown failure"); }

// The mask keeps the text to "0x" and four digits, seven bytes with the terminator, so it fits.
std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
  return text;
}

// A missing or unreadable attribute gives "", which Store treats like an empty one. Of an
// attribute with several values the first is returned.
std::string GetString(DcmDataset* dataset, const DcmTagKey& tag) {
  OFString value;
  if (dataset->findAndGetOFString(tag, value).bad()) return "";
  return value.c_str();
}

// The plain transport layer, telling the socket of each connection as it is
// made (before the association is negotiated), so that Cancel can end a
// read that waits.
class PlainLayer : public DcmTransportLayer {
 public:
  explicit PlainLayer(std::function<void(int)> onSocket) : onSocket_(std::move(onSocket)) {}
  DcmTransportConnection* createConnection(DcmNativeSocketType socket, OFBool secure) override {
    onSocket_(int(socket));
    return DcmTransportLayer::createConnection(socket, secure);
  }

 private:
  std::function<void(int)> onSocket_;
};

Status Unavailable(std::string reason) { return Status::Error(StatusKind::kUnavailable, std::move(reason)); }
Status Refused(std::string reason) { return Status::Error(StatusKind::kRefused, std::move(reason)); }

// Why an association request failed, and whose the failure is: a rejection
// says so itself (for now or for good); the TLS layer's own errors (a
// certificate not trusted or for another name, no protocol in common) fail
// the same way on every try; a PACS that ends the handshake with an alert
// (TLS 1.2) or hangs up right after it (TLS 1.3), when it got no
// certificate from us, most likely wants one. Everything else (refused,
// reset, timeout) may pass.
Status RequestFailure(const OFCondition& cond, T_ASC_Parameters* params, const PacsAddress& address,
                      const TlsNameCheck& names) {
  const std::string peer = address.host + ":" + std::to_string(address.port);
  if (cond == DUL_ASSOCIATIONREJECTED) {
    T_ASC_RejectParameters reject;
    ASC_getRejectParameters(params, &reject);
    OFString text;
    ASC_printRejectParameters(text, &reject);
    const std::string reason = "association rejected: " + OneLine(text.c_str());
    return reject.result == ASC_RESULT_REJECTEDTRANSIENT ? Unavailable(reason) : Refused(reason + " (for good)");
  }
  if (address.tls.enabled && names.mismatch)
    return Refused("the PACS's certificate is for " + names.presented + ", not for " + names.expected);
  const bool noCertificate = address.tls.enabled && address.tls.certFile.empty();
  const std::string noCertificateCause = " (likely cause: the PACS wants a client certificate, and none was given)";
  if (cond.module() == OFM_dcmtls)
    return Refused("cannot connect to " + peer + ": " + ConditionText(cond) +
                   (noCertificate && !names.peerAlert.empty() ? noCertificateCause : ""));
  const bool connected = !(cond.module() == OFM_dcmnet && cond.code() == DULC_TCPINITERROR);
  if (noCertificate && connected)
    return Refused("cannot connect to " + peer + ": " + ConditionText(cond) + noCertificateCause);
  return Unavailable("cannot connect to " + peer + ": " + ConditionText(cond));
}

}  // namespace

// The calling AE title is not part of the key: two addresses that differ only there count as one
// destination.
std::string DestinationKey(const PacsAddress& address) {
  return address.calledAet + "@" + address.host + ":" + std::to_string(address.port);
}

StatusKind ClassifyStoreStatus(uint16_t status) {
  if (status == STATUS_Success) return StatusKind::kOk;
  if ((status & 0xF000) == 0xB000) return StatusKind::kOk;            // warnings: stored, perhaps coerced
  if ((status & 0xFF00) == 0xA700) return StatusKind::kUnavailable;   // out of resources: may pass later
  if (status == 0x0213) return StatusKind::kUnavailable;              // resource limitation
  return StatusKind::kFailed;
}

std::string StoreStatusText(uint16_t status) {
  // Stays null for a code not listed, and the text is then the number alone; otherwise it reads
  // like "0xA700 (out of resources)".
  const char* meaning = nullptr;
  if ((status & 0xFF00) == 0xA700) meaning = "out of resources";
  else if ((status & 0xFF00) == 0xA900) meaning = "data set does not match SOP class";
  else if ((status & 0xF000) == 0xC000) meaning = "cannot understand";
  else if (status == 0x0122) meaning = "SOP class not supported";
  else if (status == 0x0124) meaning = "not authorized";
  else if (status == 0x0110) meaning = "processing failure";
  else if (status == 0x0117) meaning = "invalid object instance";
  else if (status == 0x0211) meaning = "unrecognized operation";
  else if (status == 0x0213) meaning = "resource limitation";
  std::string text = Hex4(status);
  if (meaning) text += std::string(" (") + meaning + ")";
  return text;
}

void SetNetworkLogLevel(const std::string& level) {
  static const std::pair<std::string, OFLogger::LogLevel> kLevels[] = {
      {"fatal", OFLogger::FATAL_LOG_LEVEL}, {"error", OFLogger::ERROR_LOG_LEVEL},
      {"warn", OFLogger::WARN_LOG_LEVEL},   {"info", OFLogger::INFO_LOG_LEVEL},
      {"debug", OFLogger::DEBUG_LOG_LEVEL}, {"trace", OFLogger::TRACE_LOG_LEVEL},
  };
  SetUpToolkit();  // its set-up must not undo this later
  for (const auto& [name, value] : kLevels)
    if (name == level) OFLog::configure(value);
}

// A write to a connection the peer has closed raises SIGPIPE, which would end the process;
// ignored, it becomes an ordinary write error. The last argument of setenv keeps a value that is
// already set. Both act on the whole process, and setenv is not made for use beside other threads,
// so call this before any are started.
void PrepareProcessForNetwork() {
  ::signal(SIGPIPE, SIG_IGN);
  ::setenv("TCP_NODELAY", "1", 0);
}

size_t QueryAnswerLimit(size_t count) { return count + 16; }  // a few duplicates of a distributed PACS

int QueryTimeLimitSeconds(int timeoutSeconds) { return std::max(60, 2 * timeoutSeconds); }

struct PacsConnection::State {
  T_ASC_Network* network = nullptr;
  T_ASC_Association* association = nullptr;
  TlsNameCheck names;  // written during the handshake

  // The socket of the open association, for Cancel on another thread.
  std::mutex socketMutex;
  int socket = -1;
  bool cancelled = false;
  WakeSignal wake;  // woken by Cancel: ends the wait for a connect

  void SetSocket(int fd) {
    std::lock_guard<std::mutex> lock(socketMutex);
    socket = fd;
    if (cancelled && fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
  void ShutDownSocket() {
    std::lock_guard<std::mutex> lock(socketMutex);
    if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
  }
  bool Cancelled() {
    std::lock_guard<std::mutex> lock(socketMutex);
    return cancelled;
  }

  void Drop(bool release) {
    SetSocket(-1);
    if (association) {
      if (release) {
        if (ASC_releaseAssociation(association).bad()) ASC_abortAssociation(association);
      } else {
        ASC_abortAssociation(association);
      }
      ASC_destroyAssociation(&association);
      association = nullptr;
    }
    if (network) {
      ASC_dropNetwork(&network);  // also deletes the TLS layer it owns
      network = nullptr;
    }
  }
};

// Does not connect yet; the first call that needs the PACS does that through Open.
PacsConnection::PacsConnection(PacsAddress address) : address_(std::move(address)), state_(new State) {
  SetUpToolkit();
}

PacsConnection::~PacsConnection() { Close(); }

// Tells whether we hold an association, not whether the peer is still there. A connection the PACS
// has dropped shows up as a failure of the next exchange.
bool PacsConnection::IsOpen() const { return state_->association != nullptr; }

void PacsConnection::Close() { state_->Drop(!state_->Cancelled()); }

void PacsConnection::Cancel() {
  std::lock_guard<std::mutex> lock(state_->socketMutex);
  state_->cancelled = true;
  state_->wake.Wake();
  if (state_->socket >= 0) ::shutdown(state_->socket, SHUT_RDWR);
}

Status PacsConnection::Failed(Status status) {
  state_->Drop(false);
  if (state_->Cancelled()) return Status::Error(StatusKind::kInterrupted, "interrupted");
  return status;
}

Status PacsConnection::Open() {
  if (state_->Cancelled()) return Status::Error(StatusKind::kInterrupted, "interrupted");
  if (IsOpen()) return Status::Ok();
  state_->Drop(false);
  const int timeout = address_.timeoutSeconds > 0 ? address_.timeoutSeconds : kDefaultTimeoutSeconds;
  // DCMTK's connect cannot be interrupted: whether the PACS answers is found
  // first, in a wait that Cancel ends, and DCMTK connects to one that does
  // (the PACS sees a connection closed at once before the association's).
  if (Status reached = ConnectWithin(address_.host, address_.port, std::chrono::seconds(timeout), state_->wake);
      !reached.ok())
    return Failed(reached);
  dcmConnectionTimeout.set(timeout);

  OFCondition cond = ASC_initializeNetwork(NET_REQUESTOR, 0, timeout, &state_->network);
  if (cond.bad()) return Failed(Unavailable("cannot set up the network: " + ConditionText(cond)));
  const std::function<void(int)> onSocket = [state = state_.get()](int fd) { state->SetSocket(fd); };
  std::unique_ptr<DcmTransportLayer> layer;
  if (address_.tls.enabled) {
    state_->names = {};
    if (Status s = MakeTlsLayer(address_, &state_->names, onSocket, layer); !s.ok()) return Failed(s);
  } else {
    layer = std::make_unique<PlainLayer>(onSocket);
  }
  if ((cond = ASC_setTransportLayer(state_->network, layer.get(), 1)).bad())
    return Failed(Refused("transport set-up: " + ConditionText(cond)));
  layer.release();  // the network owns it now

  T_ASC_Parameters* params = nullptr;
  cond = ASC_createAssociationParameters(&params, ASC_DEFAULTMAXPDU);
  if (cond.bad()) return Failed(Unavailable(ConditionText(cond)));
  ASC_setAPTitles(params, address_.callingAet.c_str(), address_.calledAet.c_str(), nullptr);
  ASC_setTransportLayerType(params, address_.tls.enabled ? OFTrue : OFFalse);
  const std::string peer = address_.host + ":" + std::to_string(address_.port);
  ASC_setPresentationAddresses(params, "localhost", peer.c_str());
  for (const Proposal& p : kProposals)
    ASC_addPresentationContext(params, p.id, p.abstractSyntax, p.syntaxes, p.count);

  T_ASC_Association* association = nullptr;
  cond = ASC_requestAssociation(state_->network, params, &association);
  if (cond.bad()) {
    state_->SetSocket(-1);  // closed by DCMTK already
    const Status failure = RequestFailure(cond, params, address_, state_->names);
    if (association) ASC_destroyAssociation(&association);
    else ASC_destroyAssociationParameters(&params);
    return Failed(failure);
  }
  state_->association = association;
  if (ASC_countAcceptedPresentationContexts(association->params) == 0)
    return Failed(Refused("the PACS accepted none of the proposed presentation contexts"));
  return Status::Ok();
}

Status PacsConnection::Store(const std::vector<uint8_t>& file, int& dicomStatus) {
  dicomStatus = -1;
  DcmInputBufferStream in;
  in.setBuffer(file.data(), static_cast<offile_off_t>(file.size()));
  in.setEos();
  DcmFileFormat format;
  format.transferInit();
  OFCondition cond = format.read(in);
  format.transferEnd();
  if (cond.bad()) return Status::Error(StatusKind::kInvalidData, "not a readable DICOM file: " + ConditionText(cond));
  DcmDataset* dataset = format.getDataset();
  const std::string sopClass = GetString(dataset, DCM_SOPClassUID);
  const std::string sopInstance = GetString(dataset, DCM_SOPInstanceUID);
  if (sopClass.empty() || sopInstance.empty())
    return Status::Error(StatusKind::kInvalidData, "the object has no SOP class or instance UID");

  if (Status opened = Open(); !opened.ok()) return opened;
  T_ASC_Association* association = state_->association;

  // The context that suits the object best; an object the PACS takes only
  // uncompressed is decoded first.
  const DcmXfer own(dataset->getOriginalXfer());
  std::string syntax;
  const T_ASC_PresentationContextID context = ChooseContext(association, sopClass, own.getXferID(), syntax);
  if (context == 0)
    return Failed(Refused("the PACS does not accept objects of SOP class " + sopClass +
                          " in any transfer syntax we can send"));
  if (syntax != own.getXferID()) {
    const E_TransferSyntax target = DcmXfer(syntax.c_str()).getXfer();
    if (dataset->chooseRepresentation(target, nullptr).bad() || !dataset->canWriteXfer(target))
      return Status::Error(StatusKind::kInvalidData,
                           "the object cannot be decoded for the transfer syntax the PACS accepts");
  }

  T_DIMSE_C_StoreRQ request;
  std::memset(&request, 0, sizeof request);
  request.MessageID = association->nextMsgID++;
  OFStandard::strlcpy(request.AffectedSOPClassUID, sopClass.c_str(), sizeof request.AffectedSOPClassUID);
  OFStandard::strlcpy(request.AffectedSOPInstanceUID, sopInstance.c_str(), sizeof request.AffectedSOPInstanceUID);
  request.DataSetType = DIMSE_DATASET_PRESENT;
  request.Priority = DIMSE_PRIORITY_MEDIUM;
  T_DIMSE_C_StoreRSP response;
  std::memset(&response, 0, sizeof response);
  DcmDataset* detail = nullptr;
  cond = DIMSE_storeUser(association, context, &request, nullptr, dataset, nullptr, nullptr, DIMSE_NONBLOCKING,
                         address_.timeoutSeconds, &response, &detail, nullptr, 0);
  delete detail;
  if (cond.bad()) return Failed(Unavailable("C-STORE failed: " + ConditionText(cond)));
  dicomStatus = response.DimseStatus;
  const StatusKind kind = ClassifyStoreStatus(response.DimseStatus);
  if (kind == StatusKind::kOk) return Status::Ok();
  return Status::Error(kind, "the PACS refused it with status " + StoreStatusText(response.DimseStatus));
}

namespace {

// What a query collects, and the bounds that cut off a PACS that answers
// without end.
struct QueryAnswers {
  std::vector<std::string>* uids;
  size_t limit;
  std::chrono::steady_clock::time_point deadline;
  std::function<void()> cut;  // shuts the association's socket: the next read fails
  std::string cutReason;
};

void OnFindResponse(void* data, T_DIMSE_C_FindRQ*, int, T_DIMSE_C_FindRSP*, DcmDataset* identifiers) {
  auto* answers = static_cast<QueryAnswers*>(data);
  if (!answers->cutReason.empty()) return;
  if (identifiers) answers->uids->push_back(GetString(identifiers, DCM_SOPInstanceUID));
  if (answers->uids->size() > answers->limit) {
    answers->cutReason = "more than " + std::to_string(answers->limit) + " answers";
  } else if (std::chrono::steady_clock::now() > answers->deadline) {
    answers->cutReason = "answers for longer than the query may take";
  }
  if (!answers->cutReason.empty()) answers->cut();
}

}  // namespace

Status PacsConnection::Query(const std::string& study, const std::string& series, const std::string& instances,
                             size_t asked, std::vector<std::string>& uids) {
  if (Status opened = Open(); !opened.ok()) return opened;
  T_ASC_Association* association = state_->association;
  const T_ASC_PresentationContextID context =
      ASC_findAcceptedPresentationContextID(association, UID_FINDStudyRootQueryRetrieveInformationModel);
  if (context == 0) return Failed(Refused("the PACS does not answer queries (C-FIND)"));

  DcmDataset query;
  query.putAndInsertString(DCM_QueryRetrieveLevel, "IMAGE");
  query.putAndInsertString(DCM_StudyInstanceUID, study.c_str());
  query.putAndInsertString(DCM_SeriesInstanceUID, series.c_str());
  query.putAndInsertString(DCM_SOPInstanceUID, instances.c_str());

  T_DIMSE_C_FindRQ request;
  std::memset(&request, 0, sizeof request);
  request.MessageID = association->nextMsgID++;
  OFStandard::strlcpy(request.AffectedSOPClassUID, UID_FINDStudyRootQueryRetrieveInformationModel,
                      sizeof request.AffectedSOPClassUID);
  request.DataSetType = DIMSE_DATASET_PRESENT;
  request.Priority = DIMSE_PRIORITY_MEDIUM;
  T_DIMSE_C_FindRSP response;
  std::memset(&response, 0, sizeof response);
  int responses = 0;
  DcmDataset* detail = nullptr;
  const int limitSeconds = QueryTimeLimitSeconds(address_.timeoutSeconds);
  QueryAnswers answers{&uids, QueryAnswerLimit(asked),
                       std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds),
                       [this] { state_->ShutDownSocket(); }, {}};
  OFCondition cond = DIMSE_findUser(association, context, &request, &query, responses, OnFindResponse, &answers,
                                    DIMSE_NONBLOCKING, address_.timeoutSeconds, &response, &detail);
  delete detail;
  if (!answers.cutReason.empty())
    return Failed(Refused("the PACS sent " + answers.cutReason + " to a query for " + std::to_string(asked) +
                          (asked == 1 ? " instance" : " instances") + " (at most " + std::to_string(limitSeconds) +
                          " s); it does not answer queries as it should"));
  if (cond.bad()) return Failed(Unavailable("C-FIND failed: " + ConditionText(cond)));
  if (response.DimseStatus != STATUS_Success)
    return Unavailable("the PACS could not answer the query, status " + Hex4(response.DimseStatus));
  return Status::Ok();
}

Status PacsConnection::RequestCommitment(const std::vector<const ObjectIdentity*>& objects,
                                         const std::string& transaction) {
  if (Status opened = Open(); !opened.ok()) return opened;
  T_ASC_Association* association = state_->association;
  const T_ASC_PresentationContextID context =
      ASC_findAcceptedPresentationContextID(association, UID_StorageCommitmentPushModelSOPClass);
  if (context == 0) return Failed(Refused("the PACS does not offer Storage Commitment"));

  DcmDataset information;
  information.putAndInsertString(DCM_TransactionUID, transaction.c_str());
  for (const ObjectIdentity* o : objects) {
    DcmItem* item = nullptr;
    if (information.findOrCreateSequenceItem(DCM_ReferencedSOPSequence, item, -2).bad() || !item)
      return Unavailable("cannot make the storage commitment request");
    item->putAndInsertString(DCM_ReferencedSOPClassUID, o->sopClassUid.c_str());
    item->putAndInsertString(DCM_ReferencedSOPInstanceUID, o->sopInstanceUid.c_str());
  }
  T_DIMSE_Message request;
  std::memset(&request, 0, sizeof request);
  request.CommandField = DIMSE_N_ACTION_RQ;
  T_DIMSE_N_ActionRQ& action = request.msg.NActionRQ;
  action.MessageID = association->nextMsgID++;
  OFStandard::strlcpy(action.RequestedSOPClassUID, UID_StorageCommitmentPushModelSOPClass,
                      sizeof action.RequestedSOPClassUID);
  OFStandard::strlcpy(action.RequestedSOPInstanceUID, UID_StorageCommitmentPushModelSOPInstance,
                      sizeof action.RequestedSOPInstanceUID);
  action.ActionTypeID = 1;  // request storage commitment
  action.DataSetType = DIMSE_DATASET_PRESENT;
  OFCondition cond =
      DIMSE_sendMessageUsingMemoryData(association, context, &request, nullptr, &information, nullptr, nullptr);
  if (cond.bad()) return Failed(Unavailable("N-ACTION failed: " + ConditionText(cond)));
  T_DIMSE_Message response;
  T_ASC_PresentationContextID answered = 0;
  cond = DIMSE_receiveCommand(association, DIMSE_NONBLOCKING, address_.timeoutSeconds, &answered, &response, nullptr);
  if (cond.bad()) return Failed(Unavailable("N-ACTION failed: " + ConditionText(cond)));
  if (response.CommandField != DIMSE_N_ACTION_RSP)
    return Failed(Unavailable("the PACS did not answer the storage commitment request"));
  if (response.msg.NActionRSP.DataSetType != DIMSE_DATASET_NULL) {
    DcmDataset* reply = nullptr;
    cond = DIMSE_receiveDataSetInMemory(association, DIMSE_NONBLOCKING, address_.timeoutSeconds, &answered, &reply,
                                        nullptr, nullptr);
    delete reply;
    if (cond.bad()) return Failed(Unavailable("N-ACTION failed: " + ConditionText(cond)));
  }
  if (response.msg.NActionRSP.DimseStatus != STATUS_Success)
    return Refused("the PACS refused the storage commitment request, status " +
                   Hex4(response.msg.NActionRSP.DimseStatus));
  return Status::Ok();
}

Status PacsConnection::FindAll(const std::vector<const ObjectIdentity*>& objects, std::vector<bool>& found,
                               bool oneQuery) {
  found.assign(objects.size(), false);
  if (objects.empty()) return Status::Ok();
  if (objects.size() > 1) {
    // Upper keys only where all share them, so that a hierarchical PACS
    // can answer too; the UIDs as one list.
    std::string study = objects[0]->studyInstanceUid, series = objects[0]->seriesInstanceUid, list;
    for (const ObjectIdentity* o : objects) {
      if (o->studyInstanceUid != study) study.clear();
      if (o->seriesInstanceUid != series) series.clear();
      if (!list.empty()) list += '\\';
      list += o->sopInstanceUid;
    }
    if (study.empty()) series.clear();
    std::vector<std::string> uids;
    const Status s = Query(study, series, list, objects.size(), uids);
    // A PACS that cannot match lists may fail the query: each is asked alone.
    if (!s.ok() && s.kind() != StatusKind::kUnavailable) return s;
    if (!s.ok() && !IsOpen()) return s;
    if (s.ok()) {
      std::sort(uids.begin(), uids.end());
      for (size_t i = 0; i < objects.size(); ++i)
        found[i] = std::binary_search(uids.begin(), uids.end(), objects[i]->sopInstanceUid);
    }
    if (oneQuery) return s;
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    if (found[i]) continue;
    std::vector<std::string> uids;
    const ObjectIdentity& o = *objects[i];
    if (Status s = Query(o.studyInstanceUid, o.seriesInstanceUid, o.sopInstanceUid, 1, uids); !s.ok()) return s;
    found[i] = std::find(uids.begin(), uids.end(), o.sopInstanceUid) != uids.end();
  }
  return Status::Ok();
}

}  // namespace pelmora::exchange
