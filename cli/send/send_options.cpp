// SPDX-License-Identifier: Apache-2.0
#include "cli/send/send_options.h"

#include <cstdlib>

#include "cli/common/command_line.h"
#include "exchange/pacs/tls_check.h"

namespace pelmora::cli {

namespace {

using Apply = Option<SendOptions>::Apply;

bool ParseSeconds(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Written as a negated range so that "nan", which strtod accepts, fails too: each comparison
  // with it is false. Infinity fails the upper limit.
  if (*end || !(v >= 0 && v <= 3600)) return false;
  value = v;
  return true;
}

std::string Host(SendOptions& o, const std::string& value, const std::string&) {
  if (value.empty()) return "--host needs a host name or address";
  o.host = value;
  return "";
}

Apply Aet(std::string SendOptions::*member) {
  return [member](SendOptions& o, const std::string& value, const std::string& spelled) {
    if (const std::string problem = exchange::AeTitleProblem(value); !problem.empty())
      return spelled + " takes 1 to 16 printable characters, no backslash: " + value + " (it " + problem + ")";
    o.*member = value;
    return std::string();
  };
}

std::string DicomKind(SendOptions& o, const std::string& value, const std::string&) {
  if (!exchange::ParseDicomKind(value, o.kind)) return "--dicom takes image or pdf: " + value;
  return "";
}

std::string Verify(SendOptions& o, const std::string& value, const std::string&) {
  if (!exchange::ParseVerifyMode(value, o.verify)) return "--verify takes find, commit or none: " + value;
  return "";
}

std::string TlsServerName(SendOptions& o, const std::string& value, const std::string&) {
  if (value.empty()) return "--tls-server-name needs a name";
  o.tlsServerName = value;
  return "";
}

std::string Colour(SendOptions& o, const std::string& value, const std::string&) {
  if (value != "rgb" && value != "palette") return "--colour takes rgb or palette: " + value;
  o.palette = value == "palette";
  return "";
}

std::string Journal(SendOptions& o, const std::string& value, const std::string&) {
  if (value.empty()) return "--journal needs a file name";
  o.journal = value;
  return "";
}

std::string RetryWait(SendOptions& o, const std::string& value, const std::string&) {
  if (!ParseSeconds(value, o.retryWait)) return "--retry-wait takes seconds from 0 to 3600: " + value;
  return "";
}

std::string LogLevel(SendOptions& o, const std::string& value, const std::string& spelled) {
  for (const char* level : exchange::kNetworkLogLevels)
    if (value == level) {
      o.logLevel = value;
      return "";
    }
  return spelled + " takes fatal, error, warn, info, debug or trace: " + value;
}

std::string Verbose(SendOptions& o, const std::string&, const std::string&) {
  o.logLevel = "info";
  return "";
}

const std::vector<Option<SendOptions>>& Table() {
  static const std::vector<Option<SendOptions>> table = {
      Option<SendOptions>("The PACS:"),
      {0, "host", "H", "its host name or address", Host},
      {0, "port", "P", "its DICOM port", Number(&SendOptions::port, 1, 65535)},
      {0, "called-aet", "AET", "its AE title", Aet(&SendOptions::calledAet)},
      {0, "calling-aet", "AET", "ours (default PELMORA)", Aet(&SendOptions::callingAet)},
      {0, "tls", nullptr, "DICOM over TLS", Flag(&SendOptions::tls)},
      {0, "ca", "FILE", "the certificates that the PACS's must chain to (PEM)", SetText(&SendOptions::ca)},
      {0, "cert", "FILE", "our certificate, for a PACS that asks for one (PEM)", SetText(&SendOptions::cert)},
      {0, "key", "FILE", "the key of our certificate (PEM)", SetText(&SendOptions::key)},
      {0, "tls-server-name", "NAME", "the name the PACS's certificate must hold (default: the\nhost)", TlsServerName},
      Option<SendOptions>("Or a DICOMweb archive:"),
      {0, "stow", "URL", "store by STOW-RS and verify by QIDO-RS at URL (its\n"
                         "DICOMweb root) instead of --host, --port and --called-aet;\n"
                         "with https, --ca FILE trusts FILE instead of the system's CAs", SetText(&SendOptions::stow)},
      {0, "token-file", "FILE", "a bearer token in FILE (else $PELMORA_STOW_TOKEN)", SetText(&SendOptions::tokenFile)},
      {0, "basic-auth-file", "FILE", "user:password in FILE (else $PELMORA_STOW_BASIC);\n"
                                     "credentials go over https only", SetText(&SendOptions::basicFile)},
      Option<SendOptions>("The objects:"),
      {0, "dicom", "image|pdf", "Secondary Capture image of the page (default) or\nEncapsulated PDF", DicomKind},
      {0, "colour", "rgb|palette", "the colour page as RGB (default; every reader shows\n"
                                   "it) or as PALETTE COLOR (its 40 colours)", Colour},
      {0, "accession", "TEXT", "Accession Number, which the reports do not hold", SetText(&SendOptions::accession)},
      {0, "institution", "TEXT", "Institution Name", SetText(&SendOptions::institution)},
      {0, "study-description", "TEXT", "Study Description", SetText(&SendOptions::studyDescription)},
      {0, "recursive", nullptr, "also take the reports in subfolders", Flag(&SendOptions::recursive)},
      Option<SendOptions>("Running:"),
      {'j', "jobs", "N", "N associations at once (default 1)", Number(&SendOptions::associations, 1, 64)},
      {0, "journal", "FILE", "the journal (default $XDG_DATA_HOME/Pelmora/send-journal.sqlite)", Journal},
      {0, "verify", "find|commit|none", "how the PACS is asked whether it holds each object:\n"
                                        "C-FIND (default), Storage Commitment, or not at all\n"
                                        "(counted as sent, not verified)", Verify},
      {0, "commit-port", "P", "with --verify commit: the port where the PACS sends its\n"
                              "answers (it must know our AE title at this host and port)",
       Number(&SendOptions::commitPort, 1, 65535)},
      {0, "retries", "N", "tries after the PACS could not be reached (default 5);\nthe job then stops",
       Number(&SendOptions::retries, 0, 100)},
      {0, "retry-wait", "SECONDS", "wait before the first retry, doubled for each further\none (default 2)",
       RetryWait},
      {0, "timeout", "SECONDS", "for connecting and for each answer (default 30)", Number(&SendOptions::timeout, 1, 3600)},
      {'v', "verbose", nullptr, "DICOM network log at level info (--log-level info)", Verbose},
      {0, "log-level", "LEVEL", "DICOM network log on standard error: fatal (default),\n"
                                "error, warn, info, debug or trace", LogLevel},
      {'q', "quiet", nullptr, "no stock list, no progress bar", Flag(&SendOptions::quiet)},
      {'h', "help", nullptr, "show this help", Flag(&SendOptions::help)},
      {0, "version", nullptr, "show the version", Flag(&SendOptions::version)},
  };
  return table;
}

const ProgramText kProgram = {
    "pelmora-send",
    "(--host H --port P --called-aet AET | --stow URL) [OPTIONS] ARCHIVE_OR_REPORT...",
    "Sends reports to a PACS as DICOM objects and verifies that it holds each one.\n"
    "Takes stock of the reports first (folders: every report in them; --recursive: also in subfolders),\n"
    "then converts, sends (C-STORE) and verifies (C-FIND) each, keeping a journal so that a rerun\n"
    "skips what is verified and finishes what an interrupted run left, without sending anything twice.",
    {{0, "every valid report is verified (with --verify none: sent); files that are not\nreports are named and do not count"},
     {1, "a report was not sent or not verified"},
     {2, "usage error"}},
};

}  // namespace

exchange::TlsSettings SendTls(const SendOptions& o) { return {o.tls, o.ca, o.cert, o.key, o.tlsServerName}; }

ParsedSendOptions ParseSendOptions(const std::vector<std::string>& args) {
  ParsedSendOptions parsed;
  SendOptions& o = parsed.options;
  parsed.error = ParseOptions(args, Table(), o, o.inputs);
  if (!parsed.error.empty() || o.help || o.version) return parsed;
  const bool network = !o.host.empty() || o.port != 0 || !o.calledAet.empty();
  if (!o.stow.empty()) {
    if (network || o.tls || !o.cert.empty() || !o.key.empty() || !o.tlsServerName.empty() || o.commitPort != 0)
      parsed.error = "--stow sends by DICOMweb: --host, --port, --called-aet, --commit-port and the --tls options "
                     "do not go with it";
    else if (o.verify == exchange::VerifyMode::kCommit)
      parsed.error = "--stow verifies by QIDO-RS (--verify find) or not at all (--verify none)";
    else if (o.inputs.empty())
      parsed.error = "no archive folder or report named";
    return parsed;
  }
  if (!o.tokenFile.empty() || !o.basicFile.empty()) {
    parsed.error = "--token-file and --basic-auth-file go with --stow";
  } else if (o.host.empty() || o.port == 0 || o.calledAet.empty()) {
    parsed.error = "--host, --port and --called-aet are needed (or --stow URL)";
  } else if ((o.verify == exchange::VerifyMode::kCommit) != (o.commitPort != 0)) {
    parsed.error = "--verify commit and --commit-port P go together";
  } else if (o.inputs.empty()) {
    parsed.error = "no archive folder or report named";
  } else if (!o.tls && !(o.ca.empty() && o.cert.empty() && o.key.empty() && o.tlsServerName.empty())) {
    parsed.error = "--ca, --cert, --key and --tls-server-name go with --tls";
  } else if (const exchange::TlsProblem tls = exchange::CheckTlsSettings(SendTls(o), /*rulesOnly=*/true); !tls.ok()) {
    // The files themselves are checked by the program before it starts.
    parsed.error = tls.kind == exchange::TlsProblem::kNoCaFile ? "--tls needs --ca FILE" : "--cert and --key go together";
  }
  return parsed;
}

std::string SendHelpText() { return HelpText(kProgram, Table()); }

}  // namespace pelmora::cli
