// SPDX-License-Identifier: Apache-2.0
#include "page/render_status.h"

#include <string>

#include "pelmora/render.h"

namespace pelmora::page {

Status FromRenderStatus(int16_t status) {
  if (status == kStatusOk) return Status::Ok();
  if (status == kStatusTooShort) return Status::Error(StatusKind::kInvalidData, "too short to be a report");
  if (status == kStatusInvalid) return Status::Error(StatusKind::kInvalidData, "not a valid report");
  return Status::Error("not rendered (status " + std::to_string(status) + ")");
}

}  // namespace pelmora::page
