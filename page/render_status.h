// SPDX-License-Identifier: Apache-2.0
// The renderer keeps its integer statuses; above it they become a Status here.
#pragma once
#include <cstdint>

#include "base/status.h"

namespace pelmora::page {

// Ok, or kInvalidData with "too short to be a report" or "not a valid
// report" (kFailed with the number for any other status).
Status FromRenderStatus(int16_t status);

}  // namespace pelmora::page
