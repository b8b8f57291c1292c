#include "exchange/pacs/pacs_connection.h"

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "dcmtk/config/osconfig.h"  // first, as DCMTK requires
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcistrmb.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dimse.h"
#include "dcmtk/dcmnet/dul.h"
#include "dcmtk/dcmtls/tlslayer.h"
#include "dcmtk/oflog/oflog.h"

namespace pelmora::exchange {
namespace {

// DCMTK's own once-only set-up: its log stays quiet (our messages name what
// failed), and the RLE decoder lets a compressed object go out uncompressed
// when the PACS takes only that.
void SetUpToolkit() {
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

NetResult Make(NetResult::Kind kind, std::string reason, int statusCode = -1) {
  NetResult r;
  r.kind = kind;
  r.reason = std::move(reason);
  r.statusCode = statusCode;
  return r;
}

std::string ConditionText(const OFCondition& cond) { return cond.text() ? cond.text() : "unknown failure"; }

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
  return text;
}

std::string GetString(DcmDataset* dataset, const DcmTagKey& tag) {
  OFString value;
  if (dataset->findAndGetOFString(tag, value).bad()) return "";
  return value.c_str();
}

}  // namespace

std::string DestinationKey(const PacsAddress& address) {
  return address.calledAet + "@" + address.host + ":" + std::to_string(address.port);
}

NetResult::Kind ClassifyStoreStatus(uint16_t status) {
  if (status == STATUS_Success) return NetResult::kOk;
  if ((status & 0xF000) == 0xB000) return NetResult::kOk;       // warnings: stored, perhaps coerced
  if ((status & 0xFF00) == 0xA700) return NetResult::kTransient;  // out of resources: may pass later
  if (status == 0x0213) return NetResult::kTransient;            // resource limitation
  return NetResult::kRefused;
}

std::string StoreStatusText(uint16_t status) {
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

void PrepareProcessForNetwork() {
  ::signal(SIGPIPE, SIG_IGN);
  ::setenv("TCP_NODELAY", "1", 0);
}

struct PacsConnection::State {
  T_ASC_Network* network = nullptr;
  T_ASC_Association* association = nullptr;
  DcmTLSTransportLayer* tls = nullptr;  // owned by the network once set

  void Drop(bool release) {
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
      tls = nullptr;
    }
  }
};

PacsConnection::PacsConnection(PacsAddress address) : address_(std::move(address)), state_(new State) {
  SetUpToolkit();
}

PacsConnection::~PacsConnection() { Close(); }

bool PacsConnection::IsOpen() const { return state_->association != nullptr; }

void PacsConnection::Close() { state_->Drop(true); }

NetResult PacsConnection::Failed(NetResult result) {
  state_->Drop(false);
  return result;
}

NetResult PacsConnection::Open() {
  if (IsOpen()) return {};
  state_->Drop(false);
  const int timeout = address_.timeoutSeconds > 0 ? address_.timeoutSeconds : 30;
  dcmConnectionTimeout.set(timeout);

  OFCondition cond = ASC_initializeNetwork(NET_REQUESTOR, 0, timeout, &state_->network);
  if (cond.bad()) return Failed(Make(NetResult::kTransient, "cannot set up the network: " + ConditionText(cond)));

  const TlsSettings& tls = address_.tls;
  if (tls.enabled) {
    auto* layer = new DcmTLSTransportLayer(NET_REQUESTOR, nullptr, OFTrue);
    const auto fatal = [&](const std::string& what, const OFCondition& c) {
      delete layer;
      return Failed(Make(NetResult::kFatal, what + ": " + ConditionText(c)));
    };
    if ((cond = layer->setTLSProfile(TSP_Profile_BCP195)).bad()) return fatal("TLS profile", cond);
    if ((cond = layer->activateCipherSuites()).bad()) return fatal("TLS cipher suites", cond);
    if ((cond = layer->addTrustedCertificateFile(tls.caFile.c_str(), DCF_Filetype_PEM)).bad())
      return fatal("cannot read the CA certificate " + tls.caFile, cond);
    if (!tls.certFile.empty()) {
      layer->setPrivateKeyPasswd("");  // a key with a password cannot be asked for here
      if ((cond = layer->setPrivateKeyFile(tls.keyFile.c_str(), DCF_Filetype_PEM)).bad())
        return fatal("cannot read the private key " + tls.keyFile, cond);
      if ((cond = layer->setCertificateFile(tls.certFile.c_str(), DCF_Filetype_PEM)).bad())
        return fatal("cannot read the certificate " + tls.certFile, cond);
      if (!layer->checkPrivateKeyMatchesCertificate()) {
        delete layer;
        return Failed(Make(NetResult::kFatal, "the private key " + tls.keyFile + " does not match the certificate " +
                                                  tls.certFile));
      }
    }
    layer->setCertificateVerification(DCV_requireCertificate);
    if ((cond = ASC_setTransportLayer(state_->network, layer, 1)).bad()) return fatal("TLS set-up", cond);
    state_->tls = layer;
  }

  T_ASC_Parameters* params = nullptr;
  cond = ASC_createAssociationParameters(&params, ASC_DEFAULTMAXPDU);
  if (cond.bad()) return Failed(Make(NetResult::kTransient, ConditionText(cond)));
  ASC_setAPTitles(params, address_.callingAet.c_str(), address_.calledAet.c_str(), nullptr);
  ASC_setTransportLayerType(params, tls.enabled ? OFTrue : OFFalse);
  const std::string peer = address_.host + ":" + std::to_string(address_.port);
  ASC_setPresentationAddresses(params, "localhost", peer.c_str());

  for (const Proposal& p : kProposals)
    ASC_addPresentationContext(params, p.id, p.abstractSyntax, p.syntaxes, p.count);

  T_ASC_Association* association = nullptr;
  cond = ASC_requestAssociation(state_->network, params, &association);
  if (cond.bad()) {
    NetResult result;
    if (cond == DUL_ASSOCIATIONREJECTED) {
      T_ASC_RejectParameters reject;
      ASC_getRejectParameters(params, &reject);
      OFString text;
      ASC_printRejectParameters(text, &reject);
      for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
      result = Make(reject.result == ASC_RESULT_REJECTEDTRANSIENT ? NetResult::kTransient : NetResult::kFatal,
                    "association rejected: " + std::string(text.c_str()));
    } else if (cond.module() == OFM_dcmtls) {
      // The TLS layer's own errors: a failed handshake (a certificate that is
      // not trusted, no protocol in common) fails the same way on every try,
      // so it is not retried.
      result = Make(NetResult::kFatal, "cannot connect to " + peer + ": " + ConditionText(cond));
    } else {
      result = Make(NetResult::kTransient, "cannot connect to " + peer + ": " + ConditionText(cond));
    }
    if (association) ASC_destroyAssociation(&association);
    else ASC_destroyAssociationParameters(&params);
    return Failed(result);
  }
  state_->association = association;
  if (ASC_countAcceptedPresentationContexts(association->params) == 0)
    return Failed(Make(NetResult::kFatal, "the PACS accepted none of the proposed presentation contexts"));
  return {};
}

NetResult PacsConnection::Store(const std::vector<uint8_t>& file, StoredObject* object) {
  DcmInputBufferStream in;
  in.setBuffer(file.data(), static_cast<offile_off_t>(file.size()));
  in.setEos();
  DcmFileFormat format;
  format.transferInit();
  OFCondition cond = format.read(in);
  format.transferEnd();
  if (cond.bad()) return Make(NetResult::kRefused, "not a readable DICOM file: " + ConditionText(cond));
  DcmDataset* dataset = format.getDataset();
  StoredObject found;
  found.sopClassUid = GetString(dataset, DCM_SOPClassUID);
  found.sopInstanceUid = GetString(dataset, DCM_SOPInstanceUID);
  found.studyInstanceUid = GetString(dataset, DCM_StudyInstanceUID);
  found.seriesInstanceUid = GetString(dataset, DCM_SeriesInstanceUID);
  if (object) *object = found;
  if (found.sopClassUid.empty() || found.sopInstanceUid.empty())
    return Make(NetResult::kRefused, "the object has no SOP class or instance UID");

  NetResult opened = Open();
  if (!opened.ok()) return opened;
  T_ASC_Association* association = state_->association;

  // The context that suits the object best; an object the PACS takes only
  // uncompressed is decoded first.
  const DcmXfer own(dataset->getOriginalXfer());
  std::string syntax;
  const T_ASC_PresentationContextID context = ChooseContext(association, found.sopClassUid, own.getXferID(), syntax);
  if (context == 0)
    return Failed(Make(NetResult::kFatal, "the PACS does not accept objects of SOP class " + found.sopClassUid +
                                              " in any transfer syntax we can send"));
  if (syntax != own.getXferID()) {
    const E_TransferSyntax target = DcmXfer(syntax.c_str()).getXfer();
    if (dataset->chooseRepresentation(target, nullptr).bad() || !dataset->canWriteXfer(target))
      return Make(NetResult::kRefused, "the object cannot be decoded for the transfer syntax the PACS accepts");
  }

  T_DIMSE_C_StoreRQ request;
  std::memset(&request, 0, sizeof request);
  request.MessageID = association->nextMsgID++;
  OFStandard::strlcpy(request.AffectedSOPClassUID, found.sopClassUid.c_str(), sizeof request.AffectedSOPClassUID);
  OFStandard::strlcpy(request.AffectedSOPInstanceUID, found.sopInstanceUid.c_str(),
                      sizeof request.AffectedSOPInstanceUID);
  request.DataSetType = DIMSE_DATASET_PRESENT;
  request.Priority = DIMSE_PRIORITY_MEDIUM;
  T_DIMSE_C_StoreRSP response;
  std::memset(&response, 0, sizeof response);
  DcmDataset* detail = nullptr;
  cond = DIMSE_storeUser(association, context, &request, nullptr, dataset, nullptr, nullptr, DIMSE_NONBLOCKING,
                         address_.timeoutSeconds, &response, &detail, nullptr, 0);
  delete detail;
  if (cond.bad()) return Failed(Make(NetResult::kTransient, "C-STORE failed: " + ConditionText(cond)));
  const NetResult::Kind kind = ClassifyStoreStatus(response.DimseStatus);
  if (kind == NetResult::kOk) return {};
  return Make(kind, "the PACS refused it with status " + StoreStatusText(response.DimseStatus),
              response.DimseStatus);
}

namespace {

void OnFindResponse(void* data, T_DIMSE_C_FindRQ*, int, T_DIMSE_C_FindRSP*, DcmDataset* identifiers) {
  if (identifiers) static_cast<std::vector<std::string>*>(data)->push_back(GetString(identifiers, DCM_SOPInstanceUID));
}

}  // namespace

NetResult PacsConnection::Query(const std::string& study, const std::string& series, const std::string& instances,
                                std::vector<std::string>& uids) {
  NetResult opened = Open();
  if (!opened.ok()) return opened;
  T_ASC_Association* association = state_->association;
  const T_ASC_PresentationContextID context =
      ASC_findAcceptedPresentationContextID(association, UID_FINDStudyRootQueryRetrieveInformationModel);
  if (context == 0) return Failed(Make(NetResult::kFatal, "the PACS does not answer queries (C-FIND)"));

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
  OFCondition cond = DIMSE_findUser(association, context, &request, &query, responses, OnFindResponse, &uids,
                                    DIMSE_NONBLOCKING, address_.timeoutSeconds, &response, &detail);
  delete detail;
  if (cond.bad()) return Failed(Make(NetResult::kTransient, "C-FIND failed: " + ConditionText(cond)));
  if (response.DimseStatus != STATUS_Success)
    return Make(NetResult::kTransient, "the PACS could not answer the query, status " + Hex4(response.DimseStatus));
  return {};
}

NetResult PacsConnection::Find(const StoredObject& object, bool& found) {
  std::vector<std::string> uids;
  NetResult r = Query(object.studyInstanceUid, object.seriesInstanceUid, object.sopInstanceUid, uids);
  found = r.ok() && std::find(uids.begin(), uids.end(), object.sopInstanceUid) != uids.end();
  return r;
}

NetResult PacsConnection::FindAll(const std::vector<StoredObject>& objects, std::vector<bool>& found) {
  found.assign(objects.size(), false);
  if (objects.empty()) return {};
  if (objects.size() > 1) {
    // Upper keys only where all share them, so that a hierarchical PACS
    // can answer too; the UIDs as one list.
    std::string study = objects[0].studyInstanceUid, series = objects[0].seriesInstanceUid, list;
    for (const StoredObject& o : objects) {
      if (o.studyInstanceUid != study) study.clear();
      if (o.seriesInstanceUid != series) series.clear();
      if (!list.empty()) list += '\\';
      list += o.sopInstanceUid;
    }
    if (study.empty()) series.clear();
    std::vector<std::string> uids;
    NetResult r = Query(study, series, list, uids);
    if (r.kind == NetResult::kFatal) return r;
    if (r.ok()) {
      std::sort(uids.begin(), uids.end());
      for (size_t i = 0; i < objects.size(); ++i)
        found[i] = std::binary_search(uids.begin(), uids.end(), objects[i].sopInstanceUid);
    }
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    if (found[i]) continue;
    bool one = false;
    NetResult r = Find(objects[i], one);
    if (!r.ok()) return r;
    found[i] = one;
  }
  return {};
}

NetResult PacsConnection::Echo() {
  NetResult opened = Open();
  if (!opened.ok()) return opened;
  DIC_US status = 0;
  DcmDataset* detail = nullptr;
  OFCondition cond = DIMSE_echoUser(state_->association, state_->association->nextMsgID++, DIMSE_NONBLOCKING,
                                    address_.timeoutSeconds, &status, &detail);
  delete detail;
  if (cond.bad()) return Failed(Make(NetResult::kTransient, "C-ECHO failed: " + ConditionText(cond)));
  if (status != STATUS_Success) return Make(NetResult::kTransient, "C-ECHO answered " + Hex4(status));
  return {};
}

}  // namespace pelmora::exchange
