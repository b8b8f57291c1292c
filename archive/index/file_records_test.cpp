// SPDX-License-Identifier: Apache-2.0
#include "archive/index/file_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora {
namespace {

struct Plain {
  std::string name;
  FileAttrs attrs;
  bool trusted;
  uint8_t outcome, textState;
  std::string fields[kKeptFields];
  bool operator==(const Plain&) const = default;
};

std::string Encode(const std::vector<Plain>& files) {
  std::string block;
  FileRecord previous;
  std::vector<FileRecord> records;
  for (const Plain& p : files) {
    FileRecord r;
    r.name = p.name;
    r.attrs = p.attrs;
    r.trusted = p.trusted;
    r.outcome = p.outcome;
    r.textState = p.textState;
    for (int f = 0; f < kKeptFields; ++f) r.fields[f] = p.fields[f];
    records.push_back(r);
  }
  for (size_t i = 0; i < records.size(); ++i) AppendRecord(block, i == 0 ? nullptr : &records[i - 1], records[i]);
  return block;
}

std::vector<Plain> Decode(const std::string& block, bool& failed) {
  std::vector<Plain> out;
  RecordReader reader(block);
  FileRecord r;
  while (reader.Next(r)) {
    Plain p{std::string(r.name), r.attrs, r.trusted, r.outcome, r.textState, {}};
    for (int f = 0; f < kKeptFields; ++f) p.fields[f] = std::string(r.fields[f]);
    out.push_back(p);
  }
  failed = reader.Failed();
  return out;
}

// Every kind of record comes back as it went in: names sharing prefixes or
// not, one a prefix of the next, bytes above 127, times before 1970 and
// far apart, the largest values, unreadable files and reports with empty
// and full fields.
TEST(FileRecordsTest, RecordsComeBackAsWritten) {
  const std::string fullName(30, 'N'), fullDate(22, '9');
  const std::vector<Plain> files = {
      {"00000001.kxr", {1000, 4869, 1'700'000'000'000'000'000, 1'700'000'000'000'000'500}, true, kReport, kTextUnknown,
       {"Smith, Anna", "12-34", "03/04/2001 01:30 PM"}},
      {"00000002.kxr", {999, 0, -5'000'000'000, -5'000'000'000}, false, kUnreadable, kTextUnknown, {}},
      {"00000002.kxr.renamed", {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MAX}, true, kReport, kTextStored,
       {fullName, "", fullDate}},
      {"A", {0, -1, 0, -1}, true, kNotReport, kTextUnknown, {}},
      {"M\xc3\xb6ller \xff.kxr", {7, 100, 1, 2}, true, kReport, kTextUnreadable, {"M\x94ller", "\x01\x02", ""}},
  };
  bool failed = true;
  EXPECT_EQ(Decode(Encode(files), failed), files);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(Decode("", failed).empty());
  EXPECT_FALSE(failed);
}

// Fields longer than their head fields are cut, and end at a NUL.
TEST(FileRecordsTest, FieldsAreCutToTheirHeadFields) {
  std::vector<Plain> files = {{"a", {}, true, kReport, kTextNone, {std::string(40, 'x'), std::string("ab\0cd", 5), ""}}};
  bool failed = true;
  const std::vector<Plain> back = Decode(Encode(files), failed);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].fields[0], std::string(30, 'x'));
  EXPECT_EQ(back[0].fields[1], "ab");
}

// A damaged block is refused at the first record that cannot be one: cut
// anywhere, a flag or length byte changed, names out of order.
TEST(FileRecordsTest, ADamagedBlockIsRefused) {
  const std::vector<Plain> files = {
      {"00000001.kxr", {1, 4869, 10, 10}, true, kReport, kTextUnknown, {"Smith", "1", "01/01/2001"}},
      {"00000002.kxr", {2, 4869, 11, 11}, true, kReport, kTextUnknown, {"Jones", "2", "01/02/2001"}}};
  const std::string block = Encode(files);
  bool failed = false;
  for (size_t cut = 1; cut < block.size(); ++cut) {
    const std::vector<Plain> back = Decode(block.substr(0, cut), failed);
    // A cut that ends a record whole leaves a shorter block, which is one.
    if (!failed) {
      EXPECT_EQ(back, std::vector<Plain>(files.begin(), files.begin() + back.size())) << cut;
    }
  }
  // Cut inside the first record: refused.
  Decode(block.substr(0, 5), failed);
  EXPECT_TRUE(failed);
  // A flag this layout does not know, an outcome that is none.
  for (const char flags : {'\x20', '\x03'}) {
    std::string bad = block;
    bad[0] = flags;
    Decode(bad, failed);
    EXPECT_TRUE(failed) << int(flags);
  }
  // A name length past the end of the block.
  std::string bad = block;
  bad[2] = '\x7f';
  Decode(bad, failed);
  EXPECT_TRUE(failed);
  // A field length beyond its head field.
  const size_t field = block.find("Smith") - 1;
  bad = block;
  bad[field] = 31;
  Decode(bad, failed);
  EXPECT_TRUE(failed);
  // Names not in increasing order.
  const std::vector<Plain> swapped = {files[1], files[0]};
  EXPECT_EQ(Decode(Encode(swapped), failed).size(), 1u);
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace pelmora
