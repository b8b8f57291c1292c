// SPDX-License-Identifier: Apache-2.0
// Reading a report file whole.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"

namespace pelmora::page {

// Larger files are refused unread: a report is far smaller, and the
// renderer takes sizes below 4 GiB only.
constexpr uint64_t kMaxReportBytes = 64ull << 20;

// ReadRegularFile (base/file_io.h) of at most kMaxReportBytes; a larger file
// is refused as "too large to be a report". A failure while reading, after
// the file was opened and found to be one that may be read, has kind kIoError.
Status ReadReport(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace pelmora::page
