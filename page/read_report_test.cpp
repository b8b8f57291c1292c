// SPDX-License-Identifier: Apache-2.0
#include "page/read_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace pelmora::page {
namespace {

namespace fs = std::filesystem;

TEST(ReadReport, ReportsOfMoreThanTheLimitAreRefusedUnread) {
  const testing::TempFolder folder("pelmora-read-report");
  const fs::path& dir = folder.path();
  for (const auto& [name, size] : {std::pair{"limit", kMaxReportBytes}, std::pair{"large", kMaxReportBytes + 1}}) {
    std::ofstream(dir / name);
    fs::resize_file(dir / name, size);  // sparse: nothing is written
  }
  std::vector<uint8_t> bytes;
  const Status limit = ReadReport((dir / "limit").string(), bytes);
  EXPECT_TRUE(limit.ok()) << limit.reason();
  EXPECT_EQ(bytes.size(), kMaxReportBytes);
  const Status large = ReadReport((dir / "large").string(), bytes);
  EXPECT_EQ(large.kind(), StatusKind::kInvalidData);
  EXPECT_EQ(large.reason(), "too large to be a report");
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace pelmora::page
