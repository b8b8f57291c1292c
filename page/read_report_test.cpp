// SPDX-License-Identifier: Apache-2.0
#include "page/read_report.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pelmora::page {
namespace {

namespace fs = std::filesystem;

TEST(ReadReport, ReportsOfMoreThanTheLimitAreRefusedUnread) {
  std::string pattern = (fs::temp_directory_path() / "pelmora-read-report-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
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
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pelmora::page
