// SPDX-License-Identifier: Apache-2.0
#include "tests/send/fake_pacs.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dimse.h"
#include "tests/send/orthanc_server.h"

namespace pelmora::testing {
namespace {

struct FindState {
  std::atomic<long>* answers;
  const std::atomic<bool>* stop;
};

void EndlessAnswers(void* data, OFBool, T_DIMSE_C_FindRQ*, DcmDataset*, int count, T_DIMSE_C_FindRSP* response,
                    DcmDataset** identifiers, DcmDataset** detail) {
  auto* state = static_cast<FindState*>(data);
  *detail = nullptr;
  if (state->stop->load()) {
    response->DimseStatus = STATUS_Success;
    *identifiers = nullptr;
    return;
  }
  ++*state->answers;
  response->DimseStatus = STATUS_Pending;
  auto* answer = new DcmDataset;
  answer->putAndInsertString(DCM_QueryRetrieveLevel, "IMAGE");
  answer->putAndInsertString(DCM_SOPInstanceUID, ("2.25.9" + std::to_string(count)).c_str());
  *identifiers = answer;
}

}  // namespace

FakePacs::FakePacs(Kind kind) : kind_(kind) {
  if (kind_ == Kind::kEndlessFind) {
    port_ = FreePort();
  } else {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener_, kind_ == Kind::kDroppingSyns ? 1 : 16) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port_ = ntohs(address.sin_port);
  }
  if (kind_ == Kind::kDroppingSyns) {
    if (port_ > 0 && !FillAcceptQueue()) port_ = 0;  // not Ok()
    return;
  }
  thread_ = std::thread([this] { kind_ == Kind::kSilent ? Serve() : ServeDicom(); });
}

// Connects until the listening socket's accept queue is full: its TCP_INFO
// gives the queue's length (tcpi_unacked) and its bound (tcpi_sacked), and
// the kernel drops a SYN when the length is over the bound. Each connect
// is waited for, so that none is still on its way when the queue is full.
bool FakePacs::FillAcceptQueue() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port_));
  const auto queue = [&](tcp_info& info) {
    socklen_t size = sizeof info;
    return ::getsockopt(listener_, IPPROTO_TCP, TCP_INFO, &info, &size) == 0;
  };
  for (int attempt = 0; attempt < 8; ++attempt) {
    tcp_info info{};
    if (!queue(info)) return false;
    if (info.tcpi_unacked > info.tcpi_sacked) return true;
    const uint32_t before = info.tcpi_unacked;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    queued_.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) return false;
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (::poll(&p, 1, 5000) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
      return false;
    for (int wait = 0; queue(info) && info.tcpi_unacked == before; ++wait) {
      if (wait == 5000) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return false;
}

FakePacs::~FakePacs() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  for (int fd : queued_) ::close(fd);
  if (listener_ >= 0) ::close(listener_);
}

void FakePacs::Serve() {
  std::vector<int> held;
  while (!stop_.load()) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) held.push_back(fd);
    }
  }
  for (int fd : held) ::close(fd);
}

void FakePacs::ServeDicom() {
  T_ASC_Network* network = nullptr;
  if (ASC_initializeNetwork(NET_ACCEPTOR, port_, 5, &network).bad()) return;
  const char* abstracts[] = {UID_SecondaryCaptureImageStorage, UID_EncapsulatedPDFStorage,
                             UID_FINDStudyRootQueryRetrieveInformationModel};
  const char* syntaxes[] = {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax,
                            UID_RLELosslessTransferSyntax};
  FindState findState{&answers_, &stop_};
  while (!stop_.load()) {
    T_ASC_Association* association = nullptr;
    // Waits at most a second, so that the destructor is not kept waiting.
    if (ASC_receiveAssociation(network, &association, ASC_DEFAULTMAXPDU, nullptr, nullptr, OFFalse, DUL_NOBLOCK, 1)
            .bad()) {
      if (association) ASC_destroyAssociation(&association);
      continue;
    }
    ASC_acceptContextsWithPreferredTransferSyntaxes(association->params, abstracts, 3, syntaxes, 3);
    if (ASC_acknowledgeAssociation(association).good()) {
      while (!stop_.load()) {
        T_ASC_PresentationContextID context = 0;
        T_DIMSE_Message message;
        const OFCondition received = DIMSE_receiveCommand(association, DIMSE_NONBLOCKING, 1, &context, &message, nullptr);
        if (received == DIMSE_NODATAAVAILABLE) continue;  // idle: look at stop_ again
        if (received.bad()) break;
        if (message.CommandField == DIMSE_C_STORE_RQ) {
          DcmDataset* dataset = nullptr;
          if (DIMSE_storeProvider(association, context, &message.msg.CStoreRQ, nullptr, OFFalse, &dataset, nullptr,
                                  nullptr, DIMSE_BLOCKING, 0)
                  .bad())
            break;
          delete dataset;
        } else if (message.CommandField == DIMSE_C_FIND_RQ) {
          if (DIMSE_findProvider(association, context, &message.msg.CFindRQ, EndlessAnswers, &findState,
                                 DIMSE_BLOCKING, 0)
                  .bad())
            break;
        } else {
          break;
        }
      }
    }
    ASC_abortAssociation(association);
    ASC_destroyAssociation(&association);
  }
  ASC_dropNetwork(&network);
}

}  // namespace pelmora::testing
