// SPDX-License-Identifier: Apache-2.0
// Reports whose decoding walks far or rewrites its own head record, each
// rendered beside a plainly written report that must give the same page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pelmora/render.h"
#include "support/report_writer.h"

namespace pelmora {
namespace {

using testing::ReportWriter;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTraceSlotsAt = 245, kTraceSlotSize = 18, kCaptionsAt = 461, kLabelSlotsAt = 4591;

Bytes Render(const Bytes& file) {
  Bytes page(kColourRasterBytes, 0xEE);
  EXPECT_EQ(RenderPage(page.data(), file.data(), static_cast<uint32_t>(file.size()), 1, DataFolders{}), kStatusOk);
  return page;
}

// Rows of a and b that differ, for the failure message.
std::string DifferingRows(const Bytes& a, const Bytes& b) {
  std::string rows;
  int shown = 0;
  for (int y = 0; y < kPageHeight && shown < 8; ++y) {
    const size_t at = static_cast<size_t>(kPageHeight - 1 - y) * kPageWidth;
    if (!std::equal(a.begin() + at, a.begin() + at + kPageWidth, b.begin() + at)) {
      rows += std::to_string(y) + " ";
      ++shown;
    }
  }
  return rows;
}

testing::LineSpec Line() { return {100, 500, 2000, 900}; }

// Appends a chain of `chunks` chunks to the report in b: chunk `lineChunk`
// (0-based) carries the line of Line(), the others have type 5 (skipped).
// After the last chunk comes an end chunk, or chunk loopTo again when loopTo >= 0.
void AppendChain(Bytes& b, int chunks, int lineChunk, int loopTo) {
  ReportWriter lineOnly;
  lineOnly.AddLine(Line());
  const Bytes withLine = lineOnly.Build();
  // The line record is the 18 bytes after that report's first chunk head.
  const Bytes record(withLine.begin() + kHeaderSize + 8, withLine.begin() + kHeaderSize + 8 + 18);
  std::vector<uint32_t> at;
  for (int i = 0; i < chunks; ++i) {
    at.push_back(static_cast<uint32_t>(b.size()));
    b.resize(b.size() + 8, 0);
    if (i == lineChunk) {
      b[at.back()] = 1;
      ReportWriter::PutI16(b, at.back() + 2, 1);
      b.insert(b.end(), record.begin(), record.end());
    } else {
      b[at.back()] = 5;
    }
  }
  const auto end = static_cast<uint32_t>(b.size());
  if (loopTo < 0) b.resize(b.size() + 8, 0);  // a type 0 chunk ends the chain
  for (int i = 0; i < chunks; ++i) {
    const uint32_t next = i + 1 < chunks ? at[i + 1] : loopTo >= 0 ? at[loopTo] : end;
    ReportWriter::PutU32(b, at[i] + 4, next);
  }
  ReportWriter::PutU32(b, 4863, at[0]);
}

// Lines carried deep in a long chunk chain are drawn, whether the chain ends
// or comes back to a chunk it has passed.
TEST(DecodedPages, LongChunkChainsAreWalkedToTheirEnd) {
  ReportWriter plain;
  plain.AddLine(Line());
  const Bytes want = Render(plain.Build());
  struct Case {
    const char* name;
    int chunks, lineChunk, loopTo;
  };
  for (const Case& c : {Case{"1002 chunks, lines in chunk 530", 1002, 529, -1},
                        Case{"1002 chunks, lines in the last", 1002, 1001, -1},
                        Case{"700 chunks, then back to chunk 300", 700, 529, 300},
                        Case{"3000 chunks, then back to the first", 3000, 2000, 0}}) {
    SCOPED_TRACE(c.name);
    Bytes b = ReportWriter().Build();
    AppendChain(b, c.chunks, c.lineChunk, c.loopTo);
    const Bytes got = Render(b);
    EXPECT_TRUE(got == want) << "rows " << DifferingRows(got, want);
  }
}

// A trace caption is sanitised in the head record after the label slots and
// the trace slots before it were normalised; where its 133 bytes lie over
// those slots, what they hold afterwards is what the page shows.
TEST(DecodedPages, CaptionsOverSlotsChangeWhatIsDrawn) {
  struct Case {
    const char* name;
    std::function<void(ReportWriter&, bool plain)> make;
  };
  const Case cases[] = {
      {"a label moved by its bytes 8 to 31 turning into blanks",
       [](ReportWriter& w, bool plain) {
         // x 0x0110 and y 0x0210 read 0x0120 and 0x0220 once sanitised.
         w.SetLabel(3, {static_cast<int16_t>(plain ? 0x120 : 0x110), static_cast<int16_t>(plain ? 0x220 : 0x210), 0,
                        "12"});
         w.SetTrace(0, {200, 1200, 0, 100, 0, 0, -1, -1, static_cast<int16_t>(kLabelSlotsAt + 30 - kCaptionsAt),
                        w.AddCaption("Left")});
       }},
      {"a hidden label shown: the caption's closing NUL clears its flags",
       [](ReportWriter& w, bool plain) {
         // 128 highlight bytes and label 0's position hold no NUL, so the
         // caption ends on the label's flags byte.
         for (uint32_t i = kLabelSlotsAt - 128; i < kLabelSlotsAt; ++i) w.head()[i] = 0xFF;
         w.SetLabel(0, {0x505, 0x505, static_cast<uint8_t>(plain ? 0x00 : 0x04), "7"});
         // The page then wants one text more than was counted: the last
         // one (an empty caption) is not created.
         w.SetTrace(0, {200, 1200, 0, 100, 0, 0, -1, -1, static_cast<int16_t>(kLabelSlotsAt - 128 - kCaptionsAt),
                        -32768});
       }},
      {"a trace slot whose first sample a later caption spoils is empty",
       [](ReportWriter& w, bool plain) {
         // First sample 0x0A08 and count 0x0010 read 0x2020 and 0x0020.
         if (!plain) w.SetTrace(0, {200, 600, 0xA08, 0x10, 0, 0, -1, -1, w.AddCaption("A"), w.AddCaption("B")});
         w.SetTrace(1, {200, 1500, 0, 100, 0, 0, -1, -1, static_cast<int16_t>(kTraceSlotsAt + 4 - kCaptionsAt),
                        w.AddCaption("Right")});
       }},
      {"a caption offset read after the first caption rewrote it",
       [](ReportWriter& w, bool plain) {
         // Caption 1 starts on the slot's own caption fields: caption 2's
         // offset 0x0110 becomes 0x0120.
         std::memcpy(w.head().data() + kCaptionsAt + 0x110, "OLD", 4);
         std::memcpy(w.head().data() + kCaptionsAt + 0x120, "NEW", 4);
         w.SetTrace(0, {200, 1200, 0, 100, 0, 0, -1, -1, static_cast<int16_t>(kTraceSlotsAt + 14 - kCaptionsAt),
                        static_cast<int16_t>(plain ? 0x120 : 0x110)});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportWriter report, plain;
    c.make(report, false);
    c.make(plain, true);
    const Bytes got = Render(report.Build()), want = Render(plain.Build());
    EXPECT_TRUE(got == want) << "rows " << DifferingRows(got, want);
  }
}

}  // namespace
}  // namespace pelmora
