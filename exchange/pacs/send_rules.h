// SPDX-License-Identifier: Apache-2.0
// The rules of a send that both front ends (pelmora-send and the viewer's
// Send to PACS) follow, each in one place: AE titles, the names of the kinds
// of object, the defaults of the job.
#pragma once
#include <string>

#include "exchange/dicom/dicom_object.h"

namespace pelmora::exchange {

// An AE title: 1 to 16 characters of the default repertoire (printable
// ASCII), no backslash (it separates values), not only blanks. Empty when
// aet is one, else what is wrong ("has more than 16 characters").
std::string AeTitleProblem(const std::string& aet);

// "image" or "pdf", as the command line, the settings and the journal name them.
const char* DicomKindName(DicomKind kind);
bool ParseDicomKind(const std::string& name, DicomKind& kind);

// The defaults of a job.
inline constexpr int kDefaultRetries = 5;                // further tries after the destination failed
inline constexpr double kDefaultRetryWaitSeconds = 2.0;  // the first wait, doubled for each further one
inline constexpr double kMaxRetryWaitSeconds = 60.0;
inline constexpr int kDefaultTimeoutSeconds = 30;        // connecting, association and each answer
inline constexpr const char* kDefaultCallingAet = "PELMORA";

}  // namespace pelmora::exchange
