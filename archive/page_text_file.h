// SPDX-License-Identifier: Apache-2.0
// Reading what a report file's page text needs, and nothing else, through a
// function that reads part of the file: the walk and the archive index read
// files in their own ways (descriptor-relative, through Qt).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pelmora/render.h"

namespace pelmora {

// Up to size bytes of the file from offset on (fewer at its end); -1 when it
// cannot be read.
using ReadFilePart = std::function<int64_t(uint64_t offset, uint8_t* buffer, size_t size)>;

// What is read of a file first for its page text: the head record and, in
// the usual layout, the text items and their pool after it.
constexpr size_t kPageTextStartBytes = 8192;

// The size of a file whose first read, asked for kPageTextStartBytes, gave
// count bytes (at least kHeaderSize): count when the read stopped short at
// the file's end, else unknown (UINT32_MAX).
uint32_t KnownFileSize(int64_t count);

// The bytes of the text span where (PageTextSpan of the file's head record
// and KnownFileSize) of a file whose first count bytes are in start. They
// are in start when it holds them, else in buffer, read through read.
// False when read failed.
struct TextSpanBytes {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
};
bool ReadTextSpan(const uint8_t* start, int64_t count, FileSpan where, const ReadFilePart& read,
                  std::vector<uint8_t>& buffer, TextSpanBytes& span);

enum class FileTextOutcome { kText, kNoText, kUnreadable };
// The page text of a file read through read from its start on: kNoText for
// a file too short for a head record or one that ReadPageText refuses (page
// is empty then), kUnreadable when read failed.
FileTextOutcome ReadFilePageText(PageText& page, const ReadFilePart& read);

}  // namespace pelmora
