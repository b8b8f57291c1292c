// SPDX-License-Identifier: Apache-2.0
#include "archive/page_text_file.h"

namespace pelmora {

uint32_t KnownFileSize(int64_t count) {
  return count < static_cast<int64_t>(kPageTextStartBytes) ? static_cast<uint32_t>(count) : UINT32_MAX;
}

bool ReadTextSpan(const uint8_t* start, int64_t count, FileSpan where, const ReadFilePart& read,
                  std::vector<uint8_t>& buffer, TextSpanBytes& span) {
  span = TextSpanBytes{};
  if (where.size == 0) return true;
  if (uint64_t{where.offset} + where.size <= static_cast<uint64_t>(count)) {
    span = TextSpanBytes{start + where.offset, where.size};
    return true;
  }
  buffer.resize(where.size);
  const int64_t n = read(where.offset, buffer.data(), buffer.size());
  if (n < 0) return false;
  span = TextSpanBytes{buffer.data(), static_cast<uint32_t>(n)};
  return true;
}

FileTextOutcome ReadFilePageText(PageText& page, const ReadFilePart& read) {
  // Per thread: callers read many files at once, one PageText each.
  thread_local std::vector<uint8_t> start(kPageTextStartBytes), buffer;
  const int64_t count = read(0, start.data(), start.size());
  if (count < 0) return FileTextOutcome::kUnreadable;
  if (count < kHeaderSize) {
    ReadPageText(page, start.data(), 0, nullptr, 0, DataFolders{});  // empties page
    return FileTextOutcome::kNoText;
  }
  TextSpanBytes span;
  const FileSpan where = PageTextSpan(start.data(), KnownFileSize(count));
  if (!ReadTextSpan(start.data(), count, where, read, buffer, span)) return FileTextOutcome::kUnreadable;
  if (ReadPageText(page, start.data(), kHeaderSize, span.bytes, span.size, DataFolders{}) != kStatusOk)
    return FileTextOutcome::kNoText;
  return FileTextOutcome::kText;
}

}  // namespace pelmora
