// SPDX-License-Identifier: Apache-2.0
// What identifies an object made of a report: its UIDs and the patient
// texts it carries. The converter fills it once; the journal, the
// destinations and the messages all take it as it is.
#pragma once
#include <string>

namespace pelmora::exchange {

struct ObjectIdentity {
  std::string sopClassUid, sopInstanceUid, studyInstanceUid, seriesInstanceUid;
  std::string patientName, patientId, studyDate;
  bool operator==(const ObjectIdentity&) const = default;
};

}  // namespace pelmora::exchange
