// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/tls_layer.h"

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>

#include "dcmtk/config/osconfig.h"  // first, as DCMTK requires
#include "dcmtk/dcmtls/tlslayer.h"

namespace pelmora::exchange {
namespace {

bool IsIpAddress(const std::string& name) {
  unsigned char bytes[16];
  return ::inet_pton(AF_INET, name.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, name.c_str(), bytes) == 1;
}

std::string AsnText(const ASN1_STRING* s) {
  if (!s) return {};
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), size_t(ASN1_STRING_length(s)));
}

std::string IpText(const ASN1_OCTET_STRING* ip) {
  char text[INET6_ADDRSTRLEN] = "";
  const int length = ASN1_STRING_length(ip);
  if (length == 4) ::inet_ntop(AF_INET, ASN1_STRING_get0_data(ip), text, sizeof text);
  else if (length == 16) ::inet_ntop(AF_INET6, ASN1_STRING_get0_data(ip), text, sizeof text);
  return text;
}

// The names a certificate is for: its subject alternative names (DNS and
// IP); the common name only when it has none.
std::string NamesOf(X509* certificate) {
  std::string names;
  const auto add = [&](const std::string& name) {
    if (name.empty()) return;
    if (!names.empty()) names += ", ";
    names += name;
  };
  auto* alternatives =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; alternatives && i < sk_GENERAL_NAME_num(alternatives); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternatives, i);
    if (name->type == GEN_DNS) add(AsnText(name->d.dNSName));
    else if (name->type == GEN_IPADD) add(IpText(name->d.iPAddress));
  }
  GENERAL_NAMES_free(alternatives);
  if (!names.empty()) return names;
  X509_NAME* subject = X509_get_subject_name(certificate);
  for (int at = -1; (at = X509_NAME_get_index_by_NID(subject, NID_commonName, at)) >= 0;)
    add(AsnText(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at))));
  return names.empty() ? "no name" : names;
}

int CheckIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// OpenSSL's verification with the name set on the context's parameters;
// a name that does not match is recorded with what the certificate holds.
int OnVerify(int ok, X509_STORE_CTX* store) {
  if (ok) return ok;
  const int error = X509_STORE_CTX_get_error(store);
  if (error != X509_V_ERR_HOSTNAME_MISMATCH && error != X509_V_ERR_IP_ADDRESS_MISMATCH) return ok;
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* check = ssl ? static_cast<TlsNameCheck*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), CheckIndex())) : nullptr;
  if (check) {
    check->mismatch = true;
    if (X509* certificate = X509_STORE_CTX_get_current_cert(store)) check->presented = NamesOf(certificate);
  }
  return ok;
}

// A fatal alert that the PACS sends ends the handshake on its side: a PACS
// on TLS 1.2 that wants our certificate and got none says so this way
// (TLS 1.3 hangs up after the handshake instead). Alerts we send, as when
// its certificate does not verify, are not recorded.
void OnHandshakeInfo(const SSL* ssl, int where, int alert) {
  if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || std::string(SSL_alert_type_string(alert)) != "F") return;
  auto* check = static_cast<TlsNameCheck*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), CheckIndex()));
  if (check && check->peerAlert.empty()) check->peerAlert = SSL_alert_desc_string_long(alert);
}

// DCMTK's TLS layer, telling each connection's socket as it is made.
class WatchedTlsLayer : public DcmTLSTransportLayer {
 public:
  explicit WatchedTlsLayer(std::function<void(int)> onSocket)
      : DcmTLSTransportLayer(NET_REQUESTOR, nullptr, OFTrue), onSocket_(std::move(onSocket)) {}
  DcmTransportConnection* createConnection(DcmNativeSocketType socket, OFBool secure) override {
    onSocket_(int(socket));
    return DcmTLSTransportLayer::createConnection(socket, secure);
  }

 private:
  std::function<void(int)> onSocket_;
};

std::string ConditionText(const OFCondition& cond) { return cond.text() ? cond.text() : "unknown failure"; }

}  // namespace

std::string TlsServerName(const PacsAddress& address) {
  return address.tls.serverName.empty() ? address.host : address.tls.serverName;
}

std::string CertificateNames(const std::string& pemFile) {
  FILE* file = std::fopen(pemFile.c_str(), "rb");
  if (!file) return {};
  X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  if (!certificate) return {};
  std::string names = NamesOf(certificate);
  X509_free(certificate);
  return names;
}

Status MakeTlsLayer(const PacsAddress& address, TlsNameCheck* check, std::function<void(int)> onSocket,
                    std::unique_ptr<DcmTransportLayer>& made) {
  const TlsSettings& tls = address.tls;
  auto owned = std::make_unique<WatchedTlsLayer>(std::move(onSocket));
  WatchedTlsLayer* layer = owned.get();
  made = std::move(owned);
  OFCondition cond;
  const auto refuse = [](const std::string& what, const OFCondition& c) {
    return Status::Error(StatusKind::kRefused, what + ": " + ConditionText(c));
  };
  if ((cond = layer->setTLSProfile(TSP_Profile_BCP195)).bad()) return refuse("TLS profile", cond);
  if ((cond = layer->activateCipherSuites()).bad()) return refuse("TLS cipher suites", cond);
  if ((cond = layer->addTrustedCertificateFile(tls.caFile.c_str(), DCF_Filetype_PEM)).bad())
    return refuse("cannot read the CA certificate " + tls.caFile, cond);
  if (!tls.certFile.empty()) {
    layer->setPrivateKeyPasswd("");  // a key with a password cannot be asked for here
    if ((cond = layer->setPrivateKeyFile(tls.keyFile.c_str(), DCF_Filetype_PEM)).bad())
      return refuse("cannot read the private key " + tls.keyFile, cond);
    if ((cond = layer->setCertificateFile(tls.certFile.c_str(), DCF_Filetype_PEM)).bad())
      return refuse("cannot read the certificate " + tls.certFile, cond);
    if (!layer->checkPrivateKeyMatchesCertificate())
      return Status::Error(StatusKind::kRefused,
                           "the private key " + tls.keyFile + " does not match the certificate " + tls.certFile);
  }
  layer->setCertificateVerification(DCV_requireCertificate);

  // The name check, by OpenSSL's own rules (RFC 6125: subject alternative
  // names first, the common name only without them; no partial wildcards).
  SSL_CTX* context = layer->getNativeHandle();
  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(context);
  const std::string name = TlsServerName(address);
  check->expected = name;
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  const int set = IsIpAddress(name) ? X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str())
                                    : X509_VERIFY_PARAM_set1_host(param, name.c_str(), name.size());
  if (set != 1) return Status::Error(StatusKind::kRefused, "cannot check the PACS's certificate for the name " + name);
  SSL_CTX_set_ex_data(context, CheckIndex(), check);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, OnVerify);
  SSL_CTX_set_info_callback(context, OnHandshakeInfo);
  return Status::Ok();
}

}  // namespace pelmora::exchange
