// SPDX-License-Identifier: Apache-2.0
#include "archive/index/file_records.h"

#include <algorithm>
#include <cstring>

#include "pelmora/render.h"

namespace pelmora {

namespace {

// A record: a flags byte (outcome in bits 0-1, text state in bits 2-3,
// trusted in bit 4); the name as the length it shares with the name before
// and the bytes after that; the identity and modification time as
// differences from the record before (files made one after another have
// near numbers), the size, the change time as its difference from the
// modification time; for a report, each field as a length byte and its bytes.
constexpr uint8_t kTrustedFlag = 0x10;
constexpr uint8_t kKnownFlags = 0x1F;
constexpr uint32_t kFieldSizes[kKeptFields] = {kPatientNameSize, kPatientIdSize, kExamDateSize};

uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }
// Differences wrap around rather than overflow.
int64_t Minus(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
int64_t Plus(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }

void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

}  // namespace

void AppendRecord(std::string& block, const FileRecord* previous, const FileRecord& record) {
  const uint8_t outcome = record.outcome <= kReport ? record.outcome : uint8_t{kUnreadable};
  block.push_back(static_cast<char>(outcome | (record.textState & 3) << 2 | (record.trusted ? kTrustedFlag : 0)));
  size_t shared = 0;
  if (previous) {
    const size_t limit = std::min(previous->name.size(), record.name.size());
    while (shared < limit && previous->name[shared] == record.name[shared]) ++shared;
  }
  PutVarint(block, shared);
  PutVarint(block, record.name.size() - shared);
  block.append(record.name.substr(shared));
  PutVarint(block, ZigZag(Minus(record.attrs.ino, previous ? previous->attrs.ino : 0)));
  PutVarint(block, ZigZag(record.attrs.size));
  PutVarint(block, ZigZag(Minus(record.attrs.mtime, previous ? previous->attrs.mtime : 0)));
  PutVarint(block, ZigZag(Minus(record.attrs.ctime, record.attrs.mtime)));
  if (outcome != kReport) return;
  for (int f = 0; f < kKeptFields; ++f) {
    std::string_view text = record.fields[f].substr(0, kFieldSizes[f]);
    text = text.substr(0, text.find('\0'));
    block.push_back(static_cast<char>(text.size()));
    block.append(text);
  }
}

bool RecordReader::Varint(uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (at_ >= block_.size()) return false;
    const uint8_t byte = static_cast<uint8_t>(block_[at_++]);
    value |= uint64_t{byte & 0x7Fu} << shift;
    if (byte < 0x80) return true;
  }
  return false;
}

bool RecordReader::Next(FileRecord& record) {
  if (failed_ || at_ >= block_.size()) return false;
  failed_ = true;  // until the record is whole
  const uint8_t flags = static_cast<uint8_t>(block_[at_++]);
  if ((flags & ~kKnownFlags) != 0 || (flags & 3) > kReport) return false;
  uint64_t shared = 0, suffix = 0, ino = 0, size = 0, mtime = 0, ctime = 0;
  if (!Varint(shared) || !Varint(suffix) || shared > name_.size() || suffix == 0 || suffix > block_.size() - at_ ||
      shared + suffix > 0xFFFF)
    return false;
  const std::string_view tail = block_.substr(at_, suffix);
  at_ += suffix;
  // After the name before: the first byte that differs is greater, or that
  // name ends where this one goes on.
  if (!name_.empty() && shared < name_.size() &&
      static_cast<uint8_t>(tail[0]) <= static_cast<uint8_t>(name_[shared]))
    return false;
  name_.resize(shared);
  name_.append(tail);
  if (!Varint(ino) || !Varint(size) || !Varint(mtime) || !Varint(ctime)) return false;
  record = FileRecord{};
  record.name = name_;
  ino_ = Plus(ino_, UnZigZag(ino));
  mtime_ = Plus(mtime_, UnZigZag(mtime));
  record.attrs = {ino_, UnZigZag(size), mtime_, Plus(mtime_, UnZigZag(ctime))};
  record.outcome = flags & 3;
  record.textState = (flags >> 2) & 3;
  record.trusted = (flags & kTrustedFlag) != 0;
  if (record.outcome == kReport) {
    for (int f = 0; f < kKeptFields; ++f) {
      if (at_ >= block_.size()) return false;
      const uint8_t length = static_cast<uint8_t>(block_[at_++]);
      if (length > kFieldSizes[f] || length > block_.size() - at_) return false;
      record.fields[f] = block_.substr(at_, length);
      at_ += length;
      if (record.fields[f].find('\0') != std::string_view::npos) return false;
    }
  }
  failed_ = false;
  return true;
}

}  // namespace pelmora
