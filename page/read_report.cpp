// SPDX-License-Identifier: Apache-2.0
#include "page/read_report.h"

#include "base/file_io.h"

namespace pelmora::page {

Status ReadReport(const std::string& path, std::vector<uint8_t>& bytes) {
  return ReadRegularFile(path, kMaxReportBytes, bytes, "too large to be a report");
}

}  // namespace pelmora::page
