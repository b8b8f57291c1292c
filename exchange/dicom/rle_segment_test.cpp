// SPDX-License-Identifier: Apache-2.0
#include "exchange/dicom/rle_segment.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcrleenc.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "page/page_files.h"

namespace pelmora::exchange {
namespace {

// What DCMTK's coder makes of the rows, each taken through map, flushed after each.
std::vector<uint8_t> DcmtkSegment(const std::vector<std::vector<uint8_t>>& rows, const uint8_t* map) {
  DcmRLEEncoder coder(1);
  for (const std::vector<uint8_t>& row : rows) {
    for (uint8_t v : row) coder.add(map ? map[v] : v);
    coder.flush();
  }
  std::vector<uint8_t> bytes(coder.size());
  coder.write(bytes.data());
  return bytes;
}

std::vector<uint8_t> OurSegment(const std::vector<std::vector<uint8_t>>& rows, const uint8_t* map) {
  RleSegment segment;
  std::vector<SampleRun> runs;
  for (const std::vector<uint8_t>& row : rows) {
    FindRuns(row.data(), row.size(), runs);
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_GT(runs[i].length, 0u);
      if (i > 0) {
        EXPECT_NE(runs[i].value, runs[i - 1].value);
      }
    }
    segment.AddRow(runs.data(), runs.size(), map);
  }
  std::vector<uint8_t> bytes(segment.size());
  segment.CopyTo(bytes.data());
  return bytes;
}

// A row of runs: {value, length}, ...
std::vector<uint8_t> Row(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<uint8_t> row;
  for (auto [value, length] : runs) row.insert(row.end(), size_t(length), uint8_t(value));
  return row;
}

std::vector<uint8_t> Alternating(int a, int b, int count, int each = 1) {
  std::vector<uint8_t> row;
  for (int i = 0; i < count; ++i) row.push_back(uint8_t((i / each) % 2 ? b : a));
  return row;
}

struct Maps {
  uint8_t planes[3][256] = {};
  uint8_t merging[256] = {};  // 1, 2 and 3 as one sample; every other value as it is
};

Maps PageMaps() {
  Maps m;
  for (uint32_t i = 0; i < page::kColourColours; ++i) {
    m.planes[0][i] = page::kColorPalette[i].red;
    m.planes[1][i] = page::kColorPalette[i].green;
    m.planes[2][i] = page::kColorPalette[i].blue;
  }
  for (int i = 0; i < 256; ++i) m.merging[i] = uint8_t(i >= 1 && i <= 3 ? 1 : i);
  return m;
}

// Our segment is DCMTK's, byte for byte, on rows at the edges of its rules:
// replicate and literal runs around their limits, runs of two inside and at
// the end of a row, neighbouring values that become one sample, as grey
// values or palette indices (no map), and through the page's RGB planes.
TEST(RleSegment, IsWhatDcmtksCoderMakesOfEveryRow) {
  const Maps maps = PageMaps();
  const struct {
    const char* name;
    std::vector<uint8_t> row;
  } rows[] = {
      {"one colour", Row({{7, 2400}})},
      {"one sample", Row({{7, 1}})},
      {"two equal samples", Row({{7, 2}})},
      {"two samples", Row({{7, 1}, {9, 1}})},
      {"alternating pixels", Alternating(0, 12, 2400)},
      {"runs of 2", Alternating(3, 5, 2400, 2)},
      {"runs of 3", Alternating(3, 5, 2400, 3)},
      {"runs of 128", Alternating(1, 2, 2400, 128)},
      {"runs of 129", Alternating(1, 2, 2400, 129)},
      {"runs of 130", Alternating(1, 2, 2400, 130)},
      {"runs of 256 and 257", Row({{4, 256}, {6, 257}, {4, 1}})},
      {"ends in a literal", Row({{0, 300}, {1, 1}, {2, 1}, {3, 2}, {4, 1}})},
      {"ends in a run of 2", Row({{0, 300}, {1, 1}, {2, 2}})},
      {"ends in a run of 1 after a run", Row({{0, 300}, {2, 1}})},
      {"literal of 127 then a run", [] { auto r = Alternating(1, 2, 127); auto t = Row({{5, 40}}); r.insert(r.end(), t.begin(), t.end()); return r; }()},
      {"literal of 128 then a run", [] { auto r = Alternating(1, 2, 128); auto t = Row({{5, 40}}); r.insert(r.end(), t.begin(), t.end()); return r; }()},
      {"literal of 129 then a run of 2", [] { auto r = Alternating(1, 2, 129); auto t = Row({{5, 2}, {6, 1}}); r.insert(r.end(), t.begin(), t.end()); return r; }()},
      {"literal of 128 at the end", Alternating(1, 2, 128)},
      {"literal of 129 at the end", Alternating(1, 2, 129)},
      {"literal of 128 then a run of 2", [] { auto r = Alternating(1, 2, 128); auto t = Row({{7, 2}}); r.insert(r.end(), t.begin(), t.end()); return r; }()},
      {"indices past the page's colours", Row({{200, 10}, {255, 1}, {39, 5}, {40, 3}})},
  };
  const struct {
    const char* name;
    const uint8_t* map;
  } forms[] = {{"grey values or palette indices", nullptr},
               {"red", maps.planes[0]},
               {"green", maps.planes[1]},
               {"blue", maps.planes[2]},
               {"values that merge", maps.merging}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      EXPECT_EQ(OurSegment({row.row}, form.map), DcmtkSegment({row.row}, form.map));
    }
    // Every row at once: a row never runs into the next; one pad byte at the end.
    std::vector<std::vector<uint8_t>> all;
    for (const auto& row : rows) all.push_back(row.row);
    EXPECT_EQ(OurSegment(all, form.map), DcmtkSegment(all, form.map));
  }
}

// Rows of random runs of a few values, each of random length, through
// every form.
TEST(RleSegment, IsWhatDcmtksCoderMakesOfRandomRuns) {
  const Maps maps = PageMaps();
  std::mt19937 random(26);
  const int longest[] = {3, 5, 140, 400};
  std::vector<std::vector<uint8_t>> rows;
  for (int r = 0; r < 400; ++r) {
    std::vector<uint8_t> row;
    const int width = r % 3 == 0 ? 2400 : 1 + int(random() % 600);
    while (int(row.size()) < width) {
      const uint8_t value = uint8_t(random() % (r % 2 ? 4 : 45));
      const size_t length = std::min<size_t>(1 + random() % longest[r % 4], size_t(width) - row.size());
      row.insert(row.end(), length, value);
    }
    rows.push_back(std::move(row));
  }
  for (const uint8_t* map : {static_cast<const uint8_t*>(nullptr), maps.planes[0], maps.planes[1], maps.planes[2],
                             static_cast<const uint8_t*>(maps.merging)}) {
    EXPECT_EQ(OurSegment(rows, map), DcmtkSegment(rows, map));
  }
}

}  // namespace
}  // namespace pelmora::exchange
