// SPDX-License-Identifier: Apache-2.0
// pelmora-fuzz-pagetext: any bytes as a report through the page's text, the
// whole file and again as its head record and text span alone (with the
// report-aware mutator of report_mutator.cpp), and in steps through the
// strings its texts are drawn from. All must agree, every text must lie on
// the page with its characters, runs and reading offsets inside the arrays
// they index, and every text must be a stretch of one of those strings that
// ends where the string ends (or at the right page edge).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pelmora/render.h"

using namespace pelmora;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckShape(const PageText& page) {
  uint64_t chars = 0, runs = 0;
  for (const PageTextItem& t : page.texts) {
    Check(t.charCount > 0 && uint64_t{t.firstChar} + t.charCount <= page.chars.size());
    Check(uint64_t{t.firstRun} + t.runCount <= page.runs.size());
    chars += t.charCount;
    runs += t.runCount;
    Check(t.x >= 0 && t.width > 0 && t.x + t.width <= kPageWidth);
    Check(t.top >= 0 && t.height > 0 && t.top + t.height <= kPageHeight);
    Check(t.line < page.lines.size());
    Check(t.readingOffset + t.charCount <= page.reading.size());
    uint32_t covered = 0;
    for (const PageTextRun& r : TextRuns(page, t)) {
      Check(r.first == covered && r.count > 0 && r.colour < 8);
      covered += r.count;
    }
    Check(covered == t.charCount);
  }
  Check(chars == page.chars.size() && chars == page.codes.size() && runs == page.runs.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto fileSize = static_cast<uint32_t>(size < UINT32_MAX ? size : UINT32_MAX);
  PageText whole;
  const int16_t status = ReadPageText(whole, data, fileSize, DataFolders{});
  CheckShape(whole);
  if (fileSize < kHeaderSize) return 0;
  const FileSpan span = PageTextSpan(data, fileSize);
  Check(span.size == 0 || (span.offset < fileSize && span.size <= fileSize - span.offset));
  PageText parts;
  Check(ReadPageText(parts, data, kHeaderSize, span.size ? data + span.offset : nullptr, span.size, DataFolders{}) ==
        status);
  Check(parts.reading == whole.reading && parts.codes == whole.codes);
  PageTextSources sources;
  FileSpan stepSpan{};
  const int16_t head = DecodePageTextHead(sources, data, kHeaderSize, fileSize, stepSpan);
  Check(head == kStatusOk || head == status);
  if (head != kStatusOk) return 0;
  Check(stepSpan.offset == span.offset && stepSpan.size == span.size);
  const int16_t texts = ReadPageTextSources(sources, span.size ? data + span.offset : nullptr, span.size);
  PageText steps;
  Check(ReadPageText(steps, sources, DataFolders{}) == status);
  Check(steps.reading == whole.reading && steps.codes == whole.codes);
  if (texts != kStatusOk) return 0;
  std::string read;  // the strings as the page text reads them
  for (const char c : sources.bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 1 || b > 7) read.push_back(b >= 8 && b <= 31 ? ' ' : c);
  }
  for (const PageTextItem& t : whole.texts) {
    const std::string codes(TextCodes(whole, t));
    const bool rightCut = t.charX + static_cast<int>(t.charCount) * t.advance >= kPageWidth - 1;
    Check(read.find(codes + '\0') != std::string::npos || (rightCut && read.find(codes) != std::string::npos));
  }
  return 0;
}
