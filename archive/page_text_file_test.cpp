// SPDX-License-Identifier: Apache-2.0
// A file's page text read through a read function: the same text as from the
// whole file, with only the head record's start and the text span read.
#include "archive/page_text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/report_writer.h"

namespace pelmora {
namespace {

using testing::ReportWriter;
using Bytes = std::vector<uint8_t>;

// A report with its text items and pool moved behind a spectral block, far
// beyond the first read.
Bytes FarReport() {
  ReportWriter w;
  w.SetSpectralBlock(Bytes(236800, 0));
  w.AddText(100, 600, 0x1C, "total occlusion of the left SFA");
  Bytes bytes = w.Build();
  const uint32_t items = 7 + 32;
  const auto moved = static_cast<uint32_t>(bytes.size());
  bytes.insert(bytes.end(), bytes.begin() + kHeaderSize, bytes.begin() + kHeaderSize + items);
  std::fill(bytes.begin() + kHeaderSize, bytes.begin() + kHeaderSize + items, 0);
  ReportWriter::PutU32(bytes, 4851, moved);
  ReportWriter::PutU32(bytes, 4857, moved + items);
  return bytes;
}

TEST(PageTextFile, TheTextOfTheWholeFileFromTheStartAndTheSpan) {
  ReportWriter near;
  near.SetPatientName("NEAR, BY");
  near.AddText(40, 2750, 0x1D, "Right: ABI 0.84.");
  Bytes cut = near.Build();
  cut.resize(cut.size() - 5);  // the pool cut short
  const std::pair<const char*, Bytes> cases[] = {{"near", near.Build()}, {"cut", cut}, {"far", FarReport()}};
  for (const auto& [name, file] : cases) {
    std::vector<std::pair<uint64_t, size_t>> reads;
    const ReadFilePart read = [&](uint64_t offset, uint8_t* into, size_t size) -> int64_t {
      reads.emplace_back(offset, size);
      if (offset >= file.size()) return 0;
      const size_t n = std::min(size, file.size() - static_cast<size_t>(offset));
      std::memcpy(into, file.data() + offset, n);
      return static_cast<int64_t>(n);
    };
    PageText whole, part;
    ASSERT_EQ(ReadPageText(whole, file.data(), static_cast<uint32_t>(file.size()), DataFolders{}), kStatusOk) << name;
    ASSERT_EQ(ReadFilePageText(part, read), FileTextOutcome::kText) << name;
    EXPECT_EQ(part.reading, whole.reading) << name;
    EXPECT_EQ(part.texts.size(), whole.texts.size()) << name;
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads[0], (std::pair<uint64_t, size_t>{0, kPageTextStartBytes})) << name;
    if (std::string(name) == "far") {
      // Then the items and pool alone.
      ASSERT_EQ(reads.size(), 2u);
      EXPECT_EQ(reads[1].first, file.size() - 39);
      EXPECT_EQ(reads[1].second, 39u);
    } else {
      EXPECT_EQ(reads.size(), 1u) << name;
    }
  }
}

TEST(PageTextFile, ShortRefusedAndUnreadableFiles) {
  const Bytes far = FarReport();
  Bytes notReport = far;
  notReport[0] ^= 0xFF;
  PageText page;
  // Too short for a head record, and a head record that is refused: no text.
  for (const Bytes& file : {Bytes(far.begin(), far.begin() + 200), notReport}) {
    const ReadFilePart read = [&](uint64_t offset, uint8_t* into, size_t size) -> int64_t {
      const size_t n = offset >= file.size() ? 0 : std::min(size, file.size() - static_cast<size_t>(offset));
      if (n) std::memcpy(into, file.data() + offset, n);
      return static_cast<int64_t>(n);
    };
    EXPECT_EQ(ReadFilePageText(page, read), FileTextOutcome::kNoText);
    EXPECT_TRUE(page.reading.empty());
  }
  // The first read fails, or the read of the span far behind it.
  for (const uint64_t failsFrom : {uint64_t{0}, uint64_t{1}}) {
    const ReadFilePart read = [&](uint64_t offset, uint8_t* into, size_t size) -> int64_t {
      if (offset >= failsFrom) return -1;
      std::memcpy(into, far.data(), std::min(size, far.size()));
      return static_cast<int64_t>(std::min(size, far.size()));
    };
    EXPECT_EQ(ReadFilePageText(page, read), FileTextOutcome::kUnreadable) << failsFrom;
  }
}

}  // namespace
}  // namespace pelmora
