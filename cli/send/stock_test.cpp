// SPDX-License-Identifier: Apache-2.0
// Taking stock: reports are found by their own name bytes, also names that
// are not UTF-8, so that the journal and the sender reach the very file.
#include "cli/send/stock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string SampleBytes() {
  std::ifstream in(PELMORA_SAMPLES "/arterial.kxr", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Stock, ReportsWhoseNamesAreNotUtf8AreFoundByTheirOwnBytes) {
  const pelmora::testing::TempFolder temp("pelmora-stock");
  const fs::path folder = fs::canonical(temp.path());
  const std::string report = SampleBytes();
  ASSERT_GE(report.size(), 4869u);
  const std::string names[] = {"m\xfcller.kxr", "caf\xe9\x82.kxr", "plain.kxr"};  // Latin-1, code page 437, UTF-8
  for (const std::string& name : names) std::ofstream(folder / name, std::ios::binary) << report;

  pelmora::cli::Stock stock;
  ASSERT_TRUE(pelmora::cli::TakeStock({folder.string()}, false, stock).ok());
  ASSERT_EQ(stock.reports.size(), 3u);
  for (const pelmora::cli::StockEntry& entry : stock.reports) {
    SCOPED_TRACE(entry.path);
    EXPECT_TRUE(fs::is_regular_file(entry.path));
    EXPECT_EQ(entry.size, int64_t(report.size()));
    EXPECT_FALSE(entry.name.empty());
  }
}

// Files named as reports that are not reports are named, not lost among the
// other files; a link found by the walk and the file it points to named on
// the command line are one report.
TEST(Stock, NamesFilesThatAreNotReportsAndResolvesLinksOnce) {
  char pattern[] = "/tmp/pelmora-stock-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = fs::canonical(pattern);
  fs::create_directories(folder / "archive" / "sub");
  fs::create_directories(folder / "elsewhere");
  const std::string report = SampleBytes();
  std::ofstream(folder / "elsewhere" / "real.kxr", std::ios::binary) << report;
  fs::create_symlink(folder / "elsewhere" / "real.kxr", folder / "archive" / "link.kxr");
  std::ofstream(folder / "archive" / "short.kxr", std::ios::binary) << "ab";
  std::ofstream(folder / "archive" / "sub" / "BAD.KXR", std::ios::binary) << "x" + report.substr(1);
  std::ofstream(folder / "archive" / "notes.txt") << "notes";

  for (const bool recursive : {false, true}) {
    SCOPED_TRACE(recursive);
    pelmora::cli::Stock stock;
    ASSERT_TRUE(pelmora::cli::TakeStock({(folder / "archive").string(), (folder / "elsewhere" / "real.kxr").string()},
                                        recursive, stock)
                    .ok());
    ASSERT_EQ(stock.reports.size(), 1u);
    EXPECT_EQ(stock.reports[0].path, (folder / "elsewhere" / "real.kxr").string());
    std::vector<std::string> expected{(folder / "archive" / "short.kxr").string()};
    if (recursive) expected.push_back((folder / "archive" / "sub" / "BAD.KXR").string());
    EXPECT_EQ(stock.notReports, expected);
  }
  fs::remove_all(folder);
}

}  // namespace
