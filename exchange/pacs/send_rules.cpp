// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/send_rules.h"

#include "exchange/pacs/send_destination.h"

namespace pelmora::exchange {

std::string AeTitleProblem(const std::string& aet) {
  if (aet.find_first_not_of(' ') == std::string::npos) return "is empty";
  if (aet.size() > 16) return "has more than 16 characters";
  for (char c : aet)
    if (c < 0x20 || c > 0x7E || c == '\\') return "may hold only printable ASCII characters, no backslash";
  return {};
}

const char* DicomKindName(DicomKind kind) { return kind == DicomKind::Pdf ? "pdf" : "image"; }

bool ParseDicomKind(const std::string& name, DicomKind& kind) {
  for (DicomKind k : {DicomKind::Image, DicomKind::Pdf}) {
    if (name == DicomKindName(k)) {
      kind = k;
      return true;
    }
  }
  return false;
}

const char* VerifyModeName(VerifyMode mode) {
  switch (mode) {
    case VerifyMode::kFind: return "find";
    case VerifyMode::kCommit: return "commit";
    case VerifyMode::kNone: return "none";
  }
  return "find";
}

bool ParseVerifyMode(const std::string& text, VerifyMode& mode) {
  for (VerifyMode m : {VerifyMode::kFind, VerifyMode::kCommit, VerifyMode::kNone}) {
    if (text == VerifyModeName(m)) {
      mode = m;
      return true;
    }
  }
  return false;
}

}  // namespace pelmora::exchange
