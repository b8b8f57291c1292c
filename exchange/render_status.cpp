// The renderer's status as words, in a file of its own: programs that only
// write page images link it without the head record texts and their Qt.
#include "exchange/report_info.h"

namespace pelmora::exchange {

Status FromRenderStatus(int16_t status) {
  if (status == kStatusOk) return Status::Ok();
  if (status == kStatusTooShort) return Status::Error(StatusKind::kInvalidData, "too short to be a report");
  if (status == kStatusInvalid) return Status::Error(StatusKind::kInvalidData, "not a valid report");
  return Status::Error("not rendered (status " + std::to_string(status) + ")");
}

}  // namespace pelmora::exchange
