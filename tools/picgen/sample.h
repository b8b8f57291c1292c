// SPDX-License-Identifier: Apache-2.0
// A sample report that places every built-in picture on one page.
#pragma once
#include <cstdint>
#include <vector>

namespace picgen {

std::vector<uint8_t> PicturesSampleReport();

}  // namespace picgen
