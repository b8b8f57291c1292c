#include "cli/send/send_options.h"

#include <cerrno>
#include <cstdlib>

#include "exchange/pacs/tls_check.h"

namespace pelmora::cli {

const char kSendUsageLine[] =
    "usage: pelmora-send --host H --port P --called-aet AET [--calling-aet AET] [--dicom image|pdf] [--recursive]\n"
    "                    [-j N] [--journal FILE] [--verify find|commit|none]\n"
    "                    [--tls --ca FILE [--cert FILE --key FILE] [--tls-server-name NAME]] ARCHIVE_OR_REPORT...\n";

const char kSendHelpText[] =
    "Sends reports to a PACS as DICOM objects and verifies that it holds each one.\n"
    "Takes stock of the reports first (folders: every report in them; --recursive: also in subfolders),\n"
    "then converts, sends (C-STORE) and verifies (C-FIND) each, keeping a journal so that a rerun\n"
    "skips what is verified and finishes what an interrupted run left, without sending anything twice.\n"
    "\n"
    "  --host H               the PACS's host name or address\n"
    "  --port P               its DICOM port\n"
    "  --called-aet AET       its AE title\n"
    "  --calling-aet AET      ours (default PELMORA)\n"
    "  --dicom image|pdf      Secondary Capture image of the page (default) or Encapsulated PDF\n"
    "  --accession TEXT, --institution TEXT, --study-description TEXT\n"
    "                         attributes the reports do not hold\n"
    "  --recursive            also take the reports in subfolders\n"
    "  -j, --jobs N           N associations at once (default 1)\n"
    "  --journal FILE         the journal (default $XDG_DATA_HOME/Pelmora/send-journal.sqlite)\n"
    "  --tls                  DICOM over TLS; --ca FILE: the certificates that the PACS's must chain to\n"
    "  --cert FILE --key FILE our certificate and key, for a PACS that asks for one (PEM)\n"
    "  --tls-server-name NAME the name the PACS's certificate must hold (default: the host)\n"
    "  --verify find|commit|none\n"
    "                         how the PACS is asked whether it holds each object: C-FIND (default),\n"
    "                         Storage Commitment, or not at all (counted as sent, not verified)\n"
    "  --retries N            tries after the PACS could not be reached (default 5); the job then stops\n"
    "  --retry-wait SECONDS   wait before the first retry, doubled for each further one (default 2)\n"
    "  --timeout SECONDS      for connecting and for each answer (default 30)\n"
    "  -q, --quiet            no stock list, no progress bar\n"
    "  -h, --help, --version\n"
    "\n"
    "Exit status: 0 when every valid report is verified (with --verify none: sent), 1 otherwise,\n"
    "2 for usage errors. Files that are not reports are named and left out; they do not make it 1.\n";

namespace {

bool ParseInt(const std::string& text, int low, int high, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno || *end || v < low || v > high) return false;
  value = int(v);
  return true;
}

bool ParseSeconds(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end || !(v >= 0 && v <= 3600)) return false;
  value = v;
  return true;
}

}  // namespace

exchange::TlsSettings SendTls(const SendOptions& o) { return {o.tls, o.ca, o.cert, o.key, o.tlsServerName}; }

ParsedSendOptions ParseSendOptions(const std::vector<std::string>& args) {
  ParsedSendOptions parsed;
  SendOptions& o = parsed.options;
  bool hostSet = false, portSet = false, aetSet = false, onlyInputs = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyInputs || a.empty() || a[0] != '-' || a == "-") {
      o.inputs.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyInputs = true;
      continue;
    }
    std::string name = a, value;
    bool inlineValue = false;
    if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    const auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    const auto fail = [&](const std::string& message) {
      parsed.error = message;
      return parsed;
    };
    const bool flag = !inlineValue;
    if (name == "-h" || name == "--help") o.help = true;
    else if (name == "--version") o.version = true;
    else if ((name == "-q" || name == "--quiet") && flag) o.quiet = true;
    else if (name == "--recursive" && flag) o.recursive = true;
    else if (name == "--tls" && flag) o.tls = true;
    else if (name == "--host" || name == "--port" || name == "--called-aet" || name == "--calling-aet" ||
             name == "--dicom" || name == "-j" || name == "--jobs" || name == "--journal" || name == "--ca" ||
             name == "--cert" || name == "--key" || name == "--retries" || name == "--retry-wait" ||
             name == "--timeout" || name == "--accession" || name == "--institution" ||
             name == "--study-description" || name == "--verify" || name == "--tls-server-name") {
      if (!takeValue()) return fail("option " + name + " needs a value");
      if (name == "--host") {
        if (value.empty()) return fail("--host needs a host name or address");
        o.host = value;
        hostSet = true;
      } else if (name == "--port") {
        if (!ParseInt(value, 1, 65535, o.port)) return fail("--port takes a number from 1 to 65535: " + value);
        portSet = true;
      } else if (name == "--called-aet" || name == "--calling-aet") {
        if (const std::string problem = exchange::AeTitleProblem(value); !problem.empty())
          return fail(name + " takes 1 to 16 printable characters, no backslash: " + value + " (it " + problem + ")");
        (name == "--called-aet" ? o.calledAet : o.callingAet) = value;
        aetSet |= name == "--called-aet";
      } else if (name == "--dicom") {
        if (!exchange::ParseDicomKind(value, o.kind)) return fail("--dicom takes image or pdf: " + value);
      } else if (name == "--verify") {
        if (!exchange::ParseVerifyMode(value, o.verify)) return fail("--verify takes find, commit or none: " + value);
      } else if (name == "--tls-server-name") {
        if (value.empty()) return fail("--tls-server-name needs a name");
        o.tlsServerName = value;
      } else if (name == "-j" || name == "--jobs") {
        if (!ParseInt(value, 1, 64, o.associations)) return fail("-j takes a number from 1 to 64: " + value);
      } else if (name == "--journal") {
        if (value.empty()) return fail("--journal needs a file name");
        o.journal = value;
      } else if (name == "--ca") o.ca = value;
      else if (name == "--cert") o.cert = value;
      else if (name == "--key") o.key = value;
      else if (name == "--retries") {
        if (!ParseInt(value, 0, 100, o.retries)) return fail("--retries takes a number from 0 to 100: " + value);
      } else if (name == "--retry-wait") {
        if (!ParseSeconds(value, o.retryWait)) return fail("--retry-wait takes seconds from 0 to 3600: " + value);
      } else if (name == "--timeout") {
        if (!ParseInt(value, 1, 3600, o.timeout)) return fail("--timeout takes seconds from 1 to 3600: " + value);
      } else if (name == "--accession") o.accession = value;
      else if (name == "--institution") o.institution = value;
      else o.studyDescription = value;
    } else {
      return fail("unknown option " + a);
    }
  }
  if (o.help || o.version) return parsed;
  if (!hostSet || !portSet || !aetSet) {
    parsed.error = "--host, --port and --called-aet are needed";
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

}  // namespace pelmora::cli
