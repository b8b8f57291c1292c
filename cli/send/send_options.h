// SPDX-License-Identifier: Apache-2.0
// The command line of pelmora-send.
#pragma once
#include <string>
#include <vector>

#include "exchange/pacs/pacs_connection.h"
#include "exchange/pacs/send_destination.h"
#include "exchange/pacs/send_rules.h"

namespace pelmora::cli {

struct SendOptions {
  std::string host;
  int port = 0;
  std::string calledAet;
  std::string callingAet = exchange::kDefaultCallingAet;
  exchange::DicomKind kind = exchange::DicomKind::Image;  // --dicom
  bool palette = false;  // --colour palette: the colour page as PALETTE COLOR instead of RGB
  bool recursive = false;
  int associations = 1;
  std::string journal;  // empty: the default place
  bool tls = false;
  std::string ca, cert, key, tlsServerName;
  std::string stow;                 // --stow URL: a DICOMweb archive instead of the DICOM network
  std::string tokenFile, basicFile;  // its credentials (else from the environment)
  exchange::VerifyMode verify = exchange::VerifyMode::kFind;
  int commitPort = 0;  // --commit-port: where the PACS sends its Storage Commitment answers
  int retries = exchange::kDefaultRetries;
  double retryWait = exchange::kDefaultRetryWaitSeconds;  // seconds before the first retry, doubled for each further one
  int timeout = exchange::kDefaultTimeoutSeconds;         // seconds
  std::string accession, institution, studyDescription;
  std::string logLevel = "fatal";  // DCMTK's log: one of exchange::kNetworkLogLevels
  bool quiet = false;
  bool help = false, version = false;
  std::vector<std::string> inputs;  // folders and reports
};

struct ParsedSendOptions {
  SendOptions options;
  std::string error;  // not empty: a usage error
};

ParsedSendOptions ParseSendOptions(const std::vector<std::string>& args);  // without the program name

// --tls, --ca, --cert, --key and --tls-server-name as the send job takes them.
exchange::TlsSettings SendTls(const SendOptions& options);

std::string SendHelpText();

}  // namespace pelmora::cli
