// SPDX-License-Identifier: Apache-2.0
// What the archive index keeps of each regular file of its folder, many
// files to a block: encoded compactly, one SQLite blob a block, so that a
// search reads a million files' records in a few hundred reads; decoded with
// every length checked, since a damaged block must be refused, never trusted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora {

// A file's identity, size and times (nanoseconds) as statx gives them.
struct FileAttrs {
  int64_t ino = 0, size = -1, mtime = 0, ctime = 0;
  bool operator==(const FileAttrs&) const = default;
};

// What the walk found in the file: unreadable, not a report, a report.
enum FileOutcome : uint8_t { kUnreadable = 0, kNotReport = 1, kReport = 2 };
// What the index holds of a report's page text: not read yet, kept (in the
// page_text table), nothing to search (a file too short, a page refused), or
// its text could not be read (read again by every search that needs it).
enum TextState : uint8_t { kTextUnknown = 0, kTextStored = 1, kTextNone = 2, kTextUnreadable = 3 };

// The three head fields kept of a report: patient name, ID, exam date.
constexpr int kKeptFields = 3;

struct FileRecord {
  std::string_view name;  // as the file system spells it, never empty
  FileAttrs attrs;
  // Whether the next search may take the record as it is when the file's
  // attributes have not moved: false for times so recent that a change may
  // not have moved them, and for an unreadable file (read by every search).
  bool trusted = false;
  uint8_t outcome = kUnreadable;
  uint8_t textState = kTextUnknown;
  // A report's cleaned name, ID and exam date fields up to their first NUL.
  std::string_view fields[kKeptFields];
};

// Appends record to block, which holds records in strictly increasing byte
// order of their names; previous is the one appended last (nullptr for the
// first of the block). Field texts longer than their head fields are cut.
void AppendRecord(std::string& block, const FileRecord* previous, const FileRecord& record);

// The records of a block, in order. A record's views stay valid until the
// next call of Next.
class RecordReader {
 public:
  explicit RecordReader(std::string_view block) : block_(block) {}
  // The next record; false at the end of the block or when what follows is
  // not a record (Failed() then says so): a length past the end, a name not
  // after the one before, a field longer than its head field or holding a
  // NUL, a flag this layout does not know.
  bool Next(FileRecord& record);
  bool Failed() const { return failed_; }

 private:
  bool Varint(uint64_t& value);
  std::string_view block_;
  size_t at_ = 0;
  std::string name_;
  int64_t ino_ = 0, mtime_ = 0;
  bool failed_ = false;
};

}  // namespace pelmora
