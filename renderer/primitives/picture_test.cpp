// SPDX-License-Identifier: Apache-2.0
#include "primitives/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/pixels.h"
#include "support/gph_encoder.h"

namespace pelmora {
namespace {

// The row loop and the data files that pictures are found in.
struct PictureScene : RowLoop {
  DataFileStore store;
};

using testing::GphCoding;
using testing::GphHeader;
using Bytes = std::vector<uint8_t>;
using Row = std::array<uint8_t, kPageWidth>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Header of a 100 x 100 picture: plain, or two-colour with code A 1 (pixel 3),
// or four-colour with A 1 (pixel 3) and B 2 (pixel 5); slot 3 is black.
Bytes Header(GphCoding coding) { return GphHeader(100, 100, coding, 1, 2); }

// Placement of one picture, with defaults that cut nothing from the small pictures used here.
// Cases fill it with designated initializers, which must follow the order of these fields, so
// moving a field breaks the cases that name it.
struct Place {
  int16_t x = 0, y = 0;
  int16_t leftSkip = 0, topSkip = 0;
  // The default width equals the page width of 2400 columns, and the default row count equals the
  // height given by Header.
  int16_t visibleWidth = 2400, visibleRows = 100;
  uint8_t mirrorMode = 0;
  int16_t mirrorGap = 0;
  const char* name = "T.GPH";
};

PictureItem ToItem(const Place& p) {
  // Zeroing the item first matters for the name: strncpy below stops one byte short of the field,
  // so the last byte stays 0 and ends even a name that fills it.
  PictureItem item{};
  item.x = p.x;
  item.y = p.y;
  std::strncpy(item.name, p.name, sizeof item.name - 1);
  item.mirrorMode = p.mirrorMode;
  item.mirrorGap = p.mirrorGap;
  item.leftSkip = p.leftSkip;
  item.topSkip = p.topSkip;
  item.visibleWidth = p.visibleWidth;
  item.visibleRows = p.visibleRows;
  return item;
}

// A render context with a picture list and picture files placed in its data
// file store as already loaded entries.
class PictureRig {
 public:
  // The list has room for count pictures, followed by an end marker at index count. An index that
  // a test never places keeps whatever NewObjectList put there.
  explicit PictureRig(int32_t count) : ctx_(std::make_unique<PictureScene>()) {
    ctx_->lists[kPictureList] = ObjectList{NewObjectList(count), count, 0, count, nullptr};
  }
  // The store is released in the destructor's body, before the members are destroyed, so its
  // entries never outlive the picture bytes in files_ that they point to.
  ~PictureRig() {
    ReleaseDataFiles(ctx_->store);
    FreeObjectList(ctx_->lists[kPictureList].items);
  }

  // Appends a hand-made store entry that points into files_ instead of loading anything. The rig
  // keeps the bytes because the entry only borrows them.
  void AddFile(const char* name, Bytes bytes) {
    files_.push_back(std::move(bytes));
    // calloc leaves next null, which makes the new entry a proper tail for the linked list.
    auto* e = static_cast<DataFileEntry*>(std::calloc(1, sizeof(DataFileEntry)));
    // At most 14 characters of the name are copied, so a longer test name would be cut.
    std::strncpy(e->name, name, 14);
    // Adding to a deque at its end does not move the elements already there, so pointers taken for
    // earlier files stay valid when another file is added.
    e->data = files_.back().data();
    e->size = static_cast<uint32_t>(files_.back().size());
    e->fromResource = true;  // not freed by the store
    // The first entry becomes both first and last; later ones are hooked behind last, so files
    // stay in the order they were added.
    if (ctx_->store.last) ctx_->store.last->next = e; else ctx_->store.first = e;
    ctx_->store.last = e;
  }

  // The method hides the struct of the same name inside this class, hence the "struct Place" in
  // its parameter. The file must have been added before this call: a name that is not found leaves
  // the object idle, and adding the file later does not revive it.
  void Place(int32_t index, const struct Place& p) { CreatePictureObject(ctx_->lists[kPictureList], index, ToItem(p), ctx_->store); }

  // Renders page rows 0 .. rows - 1 and returns them.
  std::vector<Row> Run(int rows) {
    // Sorting may move objects, so after Run an index given to Place need not name the same
    // picture. Cursors are reset after the sort because they walk the sorted list.
    SortObjectList(ctx_->lists[kPictureList].items, ctx_->lists[kPictureList].count);
    ResetListCursors(*ctx_);
    std::vector<Row> out(rows);
    for (int r = 0; r < rows; ++r) {
      RenderRow(*ctx_, static_cast<int16_t>(r));
      // The scanline is one buffer used again for the next row, so each row is copied out before
      // the loop goes on.
      std::copy(std::begin(ctx_->scanline), std::end(ctx_->scanline), out[r].begin());
    }
    return out;
  }

  // The reference is writable: RenderPicture uses it to exchange the row operation between Place
  // and Run.
  DrawObject& object(int32_t i) { return ctx_->lists[kPictureList].items[i]; }

 private:
  std::unique_ptr<PictureScene> ctx_;
  std::deque<Bytes> files_;
};

// One run of equal pixels. Its ends may come in either order so that a leftward run can be written
// as it is painted, such as {500, 491, 3}.
struct Segment {
  int from, to;  // inclusive, either order
  uint8_t value;
};

// The row as segments over a white row; reports the first differing column.
void ExpectRow(const Row& row, const std::vector<Segment>& segments, const std::string& label) {
  Row want;
  want.fill(kBackgroundPixel);
  // Later segments overwrite earlier ones where they overlap.
  for (const Segment& s : segments) {
    for (int x = std::min(s.from, s.to); x <= std::max(s.from, s.to); ++x) want[x] = s.value;
  }
  for (int x = 0; x < kPageWidth; ++x) {
    if (row[x] != want[x]) {
      // Pixels are cast to int because a uint8_t would be printed as a character. Returning here
      // keeps one shifted row from producing up to 2400 failures.
      ADD_FAILURE() << label << ": column " << x << " is " << int(row[x]) << ", expected " << int(want[x]);
      return;
    }
  }
}

struct RowCase {
  const char* label;
  GphCoding coding;
  Bytes row;  // one picture row: byte count and code bytes
  struct Place place;
  std::vector<Segment> expected;
};

// A code byte holds the slot or colour code in its high bits and the run length minus one in the
// rest: 0x49 is slot 1 with 9 + 1 = 10 pixels. A length field with all bits set continues in a
// chain of bytes, so two-colour 0xFF 0x0A is 128 + 10 = 138 pixels, and plain 0x1F 0x05 is 32 + 5
// = 37 pixels of colour code 0, which puts the next black run at 5 + 37 = 42.
TEST(PictureRow, DecodesRunsWithSkipsBudgetsMirrorsAndClipping) {
  const auto two = GphCoding::kTwoColour;
  const auto four = GphCoding::kFourColour;
  const auto plain = GphCoding::kPlain;
  // Four-colour: 10 pixels slot 1 (0x49), 10 pixels slot 3 (0xC9).
  const Bytes tenTen = {0x02, 0x49, 0xC9};
  // Four-colour: 50 slot 3, 50 slot 1.
  const Bytes fiftyFifty = {0x02, 0xF1, 0x71};
  // Left skip 15 removes the 10 pixels of slot 1 and 5 of slot 3, and the rest moves up to x. In
  // mirror mode 1 the copy starts at x - 1 - mirrorGap and runs leftwards: 1000 - 1 - 40 = 959.
  // With x 100 and gap -15 it starts at 114 and wins over the source where they overlap, in
  // columns 110 to 114 too, so it has to be laid down after the whole source row, not run by run.
  const std::vector<RowCase> cases = {
      {"extended run of 138", two, {0x02, 0xFF, 0x0A}, {.x = 0}, {{0, 137, 3}}},
      {"frame side row", two, {0x03, 0x88, 0x77, 0x88}, {.x = 10}, {{10, 18, 3}, {139, 147, 3}}},
      {"plain colour code 7 is black", plain, {0x01, 0xE4}, {.x = 0}, {{0, 4, 0}}},
      {"plain white run 37 is painted between two black runs", plain, {0x04, 0xE4, 0x1F, 0x05, 0xE4}, {.x = 0},
       {{0, 4, 0}, {42, 46, 0}}},
      {"plain colour codes map through the colour table", plain, {0x03, 0x20, 0x40, 0xC0}, {.x = 5},
       {{5, 5, 3}, {6, 6, 5}, {7, 7, 4}}},
      {"four-colour slots", four, {0x03, 0x40, 0x80, 0xC0}, {.x = 0}, {{0, 0, 3}, {1, 1, 5}, {2, 2, 0}}},
      {"left skip inside a run", four, tenTen, {.x = 100, .leftSkip = 15}, {{100, 104, 0}}},
      {"left skip ending on a run boundary", four, tenTen, {.x = 100, .leftSkip = 10}, {{100, 109, 0}}},
      {"left skip as long as the row", four, tenTen, {.x = 100, .leftSkip = 20}, {}},
      {"negative left skip cuts nothing", four, tenTen, {.x = 100, .leftSkip = -5}, {{100, 109, 3}, {110, 119, 0}}},
      {"visible width ends inside a run", four, fiftyFifty, {.x = 0, .visibleWidth = 60}, {{0, 49, 0}, {50, 59, 3}}},
      {"visible width 0 paints nothing", four, fiftyFifty, {.x = 0, .visibleWidth = 0}, {}},
      {"mirror mode 2 runs leftwards", four, tenTen, {.x = 500, .mirrorMode = 2}, {{500, 491, 3}, {490, 481, 0}}},
      {"mirror mode 1 adds a reversed copy", four, fiftyFifty, {.x = 1000, .mirrorMode = 1, .mirrorGap = 40},
       {{1000, 1049, 0}, {1050, 1099, 3}, {959, 910, 0}, {909, 860, 3}}},
      {"mirror mode 1 copy overlapping its source", four, tenTen, {.x = 100, .mirrorMode = 1, .mirrorGap = -15},
       {{95, 104, 0}, {105, 114, 3}, {115, 119, 0}}},
      {"other mirror modes draw normally", four, tenTen, {.x = 100, .mirrorMode = 7}, {{100, 109, 3}, {110, 119, 0}}},
      {"clipped at the right edge", four, tenTen, {.x = 2395}, {{2395, 2399, 3}}},
      {"clipped at the left edge", four, tenTen, {.x = -15}, {{0, 4, 0}}},
      {"mirror mode 2 clipped at column 0", four, tenTen, {.x = 5, .mirrorMode = 2}, {{5, 0, 3}}},
      {"mirror copy left of the page is dropped", four, tenTen, {.x = 10, .mirrorMode = 1, .mirrorGap = 5},
       {{10, 19, 3}, {20, 29, 0}, {4, 0, 3}}},
      {"mirror copy right of the page is dropped", four, tenTen, {.x = 2380, .mirrorMode = 1, .mirrorGap = -25},
       {{2380, 2384, 3}, {2385, 2394, 0}, {2395, 2399, 3}}},
      {"huge left skip", two, {0x02, 0xFF, 0x0A}, {.x = 0, .leftSkip = 32767}, {}},
  };
  for (const RowCase& c : cases) {
    PictureRig rig(1);
    // The file holds the row twice. With one visible row the second copy must stay unpainted,
    // which shows that the row limit stops the picture and not the end of its data.
    rig.AddFile("T.GPH", Concat({Header(c.coding), c.row, c.row}));
    struct Place place = c.place;
    place.visibleRows = 1;
    rig.Place(0, place);
    const std::vector<Row> rows = rig.Run(2);
    ExpectRow(rows[0], c.expected, c.label);
    ExpectRow(rows[1], {}, std::string(c.label) + " (one visible row)");
  }
}

// The encoder's runs at the edges of the direct lengths and of the
// 255-chains, decoded back by the picture decoders.
TEST(PictureEncoder, RunsAndChainsRoundTripThroughTheDecoder) {
  // The value is a colour code for plain coding and a slot number for the other two.
  struct Run {
    uint8_t value;
    int length;
  };
  struct Case {
    GphCoding coding;
    std::vector<Run> runs;
    Bytes row;  // the encoded row
    // Written out by hand, so that the first pixel is also checked without the lookup used in the
    // loop below.
    uint8_t firstPixel;  // pixel value of the first run
  };
  // Direct lengths end at 127, 63 and 31 pixels for two-colour, four-colour and plain. One pixel
  // more needs a chain, even if it only adds 0, as in 0xFF 0x00 for 128. A chain goes on while its
  // bytes are 255, so 383 = 128 + 255 needs a closing 0x00, and 800 = 32 + 3 * 255 + 3 takes three
  // 255 bytes and a 0x03.
  const std::vector<Case> cases = {
      {GphCoding::kTwoColour, {{1, 127}, {0, 1}}, {0x02, 0xFE, 0x00}, 3},
      {GphCoding::kTwoColour, {{1, 128}}, {0x02, 0xFF, 0x00}, 3},
      {GphCoding::kTwoColour, {{1, 138}}, {0x02, 0xFF, 0x0A}, 3},
      {GphCoding::kTwoColour, {{1, 382}}, {0x02, 0xFF, 0xFE}, 3},
      {GphCoding::kTwoColour, {{1, 383}, {0, 2}}, {0x04, 0xFF, 0xFF, 0x00, 0x01}, 3},
      {GphCoding::kFourColour, {{3, 63}, {2, 64}}, {0x03, 0xFE, 0xBF, 0x00}, 0},
      {GphCoding::kPlain, {{7, 31}, {6, 32}}, {0x03, 0xFE, 0xDF, 0x00}, 0},
      {GphCoding::kPlain, {{0, 5}, {7, 800}}, {0x06, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x03}, 7},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> values;
    for (const Run& r : c.runs) values.insert(values.end(), r.length, r.value);
    const Bytes row = testing::EncodeGphRow(c.coding, values.data(), static_cast<int>(values.size()));
    EXPECT_EQ(row, c.row);

    PictureRig rig(1);
    rig.AddFile("T.GPH", Concat({Header(c.coding), row}));
    // The header says 100 pixels, yet runs of up to 805 pixels are expected in full: the row's
    // bytes and the visible width bound what is painted, not the header's width.
    rig.Place(0, {.x = 10, .visibleRows = 1});
    const Row painted = rig.Run(1)[0];
    int x = 10;
    for (const Run& r : c.runs) {
      // Slots 0 to 3 are white, code A 1 (pixel 3), code B 2 (pixel 5) and black, as set up by
      // Header. In a two-colour row the values 0 and 1 pick the first two.
      const uint8_t want = c.coding == GphCoding::kPlain ? kColorTable[r.value]
                                                         : std::array<uint8_t, 4>{7, 3, 5, 0}[r.value];
      for (int k = 0; k < r.length; ++k, ++x) ASSERT_EQ(painted[x], want) << "column " << x;
    }
    EXPECT_EQ(painted[x], kBackgroundPixel);
    EXPECT_EQ(painted[10], c.firstPixel);
  }
}

// Row r of the picture paints r + 1 black pixels from column 0.
Bytes CountingRows(int rows) {
  Bytes out = GphHeader(64, static_cast<int>(rows), GphCoding::kFourColour, 1, 2);
  for (int r = 0; r < rows; ++r) {
    out.push_back(0x01);
    // Slot 3 with a length field of r gives r + 1 pixels. r has to stay below 63, because 0xFF
    // would announce a chain byte that is not written here; the longest picture asked for has 40
    // rows.
    out.push_back(static_cast<uint8_t>(0xC0 | r));
  }
  return out;
}

// Counts just the unbroken black run at column 0, so a row that starts with another pixel gives 0
// even if black follows.
int BlackFromLeft(const Row& row) {
  int n = 0;
  while (n < kPageWidth && row[n] == 0) ++n;
  return n;
}

TEST(PictureRows, TopSkipVisibleRowsAndEndOfData) {
  struct Case {
    const char* label;
    int16_t topSkip, visibleRows;
    std::vector<int> widths;  // black pixels in page rows 99 .. 99 + n: row 99 before the start
  };
  // Top skip drops picture rows without moving the picture down: with skip 2, page row 100 shows
  // picture row 2, which has 3 black pixels. A visible row count of 0 means no limit, unlike a
  // visible width of 0, which paints nothing.
  const std::vector<Case> cases = {
      {"all rows", 0, 5, {0, 1, 2, 3, 4, 5, 0}},
      {"visible rows cut the picture", 0, 3, {0, 1, 2, 3, 0, 0}},
      {"visible rows beyond the data end with the data", 0, 20, {0, 1, 2, 3, 4, 5, 0, 0}},
      {"top skip starts at a later picture row", 2, 20, {0, 3, 4, 5, 0}},
      {"visible rows 0 draws until the data ends", 0, 0, {0, 1, 2, 3, 4, 5, 0}},
      {"top skip past the data draws nothing", 9, 20, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    PictureRig rig(1);
    rig.AddFile("T.GPH", CountingRows(5));
    rig.Place(0, {.x = 0, .y = 100, .topSkip = c.topSkip, .visibleRows = c.visibleRows});
    const std::vector<Row> rows = rig.Run(100 + static_cast<int>(c.widths.size()));
    for (size_t i = 0; i < c.widths.size(); ++i) {
      EXPECT_EQ(BlackFromLeft(rows[99 + i]), c.widths[i]) << c.label << ", page row " << 99 + i;
    }
    // However the picture ended, by its row limit, by the end of its data or by a skip past it,
    // the object must be idle afterwards.
    EXPECT_EQ(rig.object(0).state, kIdle) << c.label;
  }
}

TEST(PictureRows, TopSkipOfTenStartsWithTheEleventhRowAtY) {
  PictureRig rig(1);
  rig.AddFile("T.GPH", CountingRows(40));
  // Picture row 10 has 10 + 1 = 11 black pixels and lands on page row 300, row 11 has 12 pixels on
  // page row 301, and the limit of two rows leaves page row 302 white.
  rig.Place(0, {.x = 0, .y = 300, .topSkip = 10, .visibleRows = 2});
  const std::vector<Row> rows = rig.Run(303);
  EXPECT_EQ(BlackFromLeft(rows[299]), 0);
  EXPECT_EQ(BlackFromLeft(rows[300]), 11);
  EXPECT_EQ(BlackFromLeft(rows[301]), 12);
  EXPECT_EQ(BlackFromLeft(rows[302]), 0);
}

TEST(PictureRows, VisibleWidthDropsTheRestOfEachRow) {
  // Rows of 60 + 60 + 60 pixels; every row paints exactly 100, and the
  // dropped bytes keep the next row in step (its first run changes colour).
  Bytes file = GphHeader(180, 4, GphCoding::kFourColour, 1, 2);
  for (int r = 0; r < 4; ++r) {
    const uint8_t first = (r % 2) ? 0x7B : 0xFB;  // 60 slot 1, or 60 slot 3
    // The middle run is 60 pixels of slot 2 and the last 60 of slot 3. A width of 100 takes 60 +
    // 40, so 20 pixels of the middle run and the whole last code byte are dropped; if that byte
    // stayed unread, it would be taken for the next row's byte count.
    file.insert(file.end(), {0x03, first, 0xBB, 0xFB});
  }
  PictureRig rig(1);
  rig.AddFile("T.GPH", file);
  rig.Place(0, {.x = 200, .visibleWidth = 100, .visibleRows = 4});
  const std::vector<Row> rows = rig.Run(5);
  for (int r = 0; r < 4; ++r) {
    const uint8_t first = (r % 2) ? 3 : 0;
    ExpectRow(rows[r], {{200, 259, first}, {260, 299, 5}}, "row " + std::to_string(r));
  }
  ExpectRow(rows[4], {}, "after the picture");
}

// Two objects draw from one file entry at different rows. Each needs its own stream position, or
// one would advance the other's rows.
TEST(PictureRows, PicturesInOneRowReadTheirOwnBytes) {
  PictureRig rig(3);
  rig.AddFile("A.GPH", CountingRows(6));
  rig.Place(0, {.x = 0, .y = 0, .visibleRows = 6, .name = "a.gph"});    // found without regard to case
  rig.Place(1, {.x = 1000, .y = 2, .visibleRows = 6, .name = "A.GPH"});  // the same bytes, two rows later
  // No file has this name, so the object must leave the row, and its neighbours in it, untouched.
  rig.Place(2, {.x = 1500, .y = 0, .visibleRows = 6, .name = "NONE.GPH"});
  const std::vector<Row> rows = rig.Run(8);
  for (int r = 0; r < 8; ++r) {
    std::vector<Segment> want;
    if (r < 6) want.push_back({0, r, 0});
    // The second picture lags two rows behind: on page row r it shows picture row r - 2, which
    // ends at column 1000 + r - 2. On rows 6 and 7 the first picture is finished and this one
    // still draws.
    if (r >= 2) want.push_back({1000, 1000 + r - 2, 0});
    ExpectRow(rows[r], want, "row " + std::to_string(r));
  }
}

TEST(PictureRows, OddRowsStayInsideTheirBytes) {
  struct Case {
    const char* label;
    Bytes rows;  // after a four-colour header
    std::vector<std::vector<Segment>> expected;  // page rows 0, 1, ...
  };
  // A run whose length chain is cut off paints nothing, while earlier runs of that row stay. In
  // the 255 + 0 case the 0x00 belongs to the byte count; read as a code byte it would paint one
  // slot 0 pixel and shift the 255 single black pixels by a column.
  const std::vector<Case> cases = {
      {"a row of 0 bytes is an empty row", {0x00, 0x01, 0xC4}, {{}, {{0, 4, 0}}, {}}},
      {"a byte count of 255 + 0 is a chain", Concat({{0xFF, 0x00}, Bytes(255, 0xC0), {0x01, 0xC1}}),
       {{{0, 254, 0}}, {{0, 1, 0}}}},
      // Count 1, then a maximal code with a two-byte chain: the chain is read
      // whole (64 + 255 + 1 = 320 pixels) and the row ends there.
      {"a chain running past the row's count", {0x01, 0x7F, 0xFF, 0x01, 0x01, 0xC2},
       {{{0, 319, 3}}, {{0, 2, 0}}, {}}},
      {"end of data inside a row keeps what was painted", {0x03, 0xC4, 0x44}, {{{0, 4, 0}, {5, 9, 3}}, {}}},
      {"end of data inside a chain", {0x02, 0xC4, 0xFF, 0xFF}, {{{0, 4, 0}}, {}}},
      {"end of data inside the byte count", {0xFF, 0xFF}, {{}, {}}},
  };
  for (const Case& c : cases) {
    PictureRig rig(1);
    rig.AddFile("T.GPH", Concat({Header(GphCoding::kFourColour), c.rows}));
    // More rows are allowed than any case holds, so the end of the data stops the picture and not
    // the row limit.
    rig.Place(0, {.x = 0, .visibleRows = 10});
    const std::vector<Row> rows = rig.Run(static_cast<int>(c.expected.size()));
    for (size_t r = 0; r < c.expected.size(); ++r) {
      ExpectRow(rows[r], c.expected[r], std::string(c.label) + ", row " + std::to_string(r));
    }
  }
}

// What a picture leaves after some page rows: the rows, whether it is still
// drawing, and where its stream stands.
struct Rendered {
  std::vector<Row> rows;
  uint8_t state;
  // Bytes are fetched in blocks, so this is how far the read-ahead has got, which can be beyond
  // the last byte the decoder used.
  uint32_t position;
};

// Renders the picture with the row operation its header chose or with that
// operation's clipped twin, which clips every run to the page on its own.
Rendered RenderPicture(const Bytes& file, const struct Place& place, bool clipped, int rows) {
  PictureRig rig(1);
  rig.AddFile("T.GPH", file);
  rig.Place(0, place);
  DrawObject& o = rig.object(0);
  // Exchanged after creation, which sets the operation from the header, and before Run, which
  // calls it.
  if (clipped) o.rowCallback = ClippedRowOperation(o.rowCallback);
  Rendered out;
  out.rows = rig.Run(rows);
  out.state = o.state;
  out.position = o.picture.stream.position;
  return out;
}

// The first difference between the two row operations on one picture placed
// wholly on the page, or an empty string.
std::string CompareWithClipped(const Bytes& file, const struct Place& place, int rows) {
  // Each rendering builds its own rig, so neither starts from a stream the other has moved.
  const Rendered fast = RenderPicture(file, place, false, rows);
  const Rendered clipped = RenderPicture(file, place, true, rows);
  for (int r = 0; r < rows; ++r) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (fast.rows[r][x] != clipped.rows[r][x]) {
        return "row " + std::to_string(r) + " column " + std::to_string(x) + ": " + std::to_string(fast.rows[r][x]) +
               " against " + std::to_string(clipped.rows[r][x]) + " clipped";
      }
    }
  }
  // State and position are compared as well because two decoders can paint the same rows and still
  // stop at different points, which would show only in a longer picture.
  if (fast.state != clipped.state) return "state " + std::to_string(fast.state) + " against " + std::to_string(clipped.state);
  if (fast.position != clipped.position) {
    return "position " + std::to_string(fast.position) + " against " + std::to_string(clipped.position);
  }
  return "";
}

// The visible width lies on the page, left or (mirror mode 2) right of x.
bool WhollyOnPage(const struct Place& p) {
  // A width of zero or less covers no column, so it does not count as being on the page.
  if (p.visibleWidth <= 0) return false;
  // Mirror mode 2 covers x - visibleWidth + 1 to x, so x 19 with width 20 just reaches column 0.
  // Otherwise the last column is x + visibleWidth - 1, and x 2380 with width 20 ends at 2399. The
  // reversed copy of mirror mode 1 is left out of this test and may cross the page edge.
  return p.mirrorMode == 2 ? p.x < kPageWidth && p.x - p.visibleWidth + 1 >= 0 : p.x >= 0 && p.x + p.visibleWidth <= kPageWidth;
}

TEST(ClippedRowOperation, IsATwinOfEachDecoderOnly) {
  EXPECT_NE(ClippedRowOperation(PlainRowCallback), PlainRowCallback);
  EXPECT_NE(ClippedRowOperation(TwoColourRowCallback), TwoColourRowCallback);
  EXPECT_NE(ClippedRowOperation(FourColourRowCallback), FourColourRowCallback);
  // The twins must also differ from each other, so one shared clipped function for both codings
  // would fail here.
  EXPECT_NE(ClippedRowOperation(TwoColourRowCallback), ClippedRowOperation(FourColourRowCallback));
  EXPECT_EQ(ClippedRowOperation(nullptr), nullptr);
}

// Pictures wholly on the page are painted without clipping each run; the
// rows, the end of the picture and the bytes it consumed must be those of
// the decoder that clips every run, at the edges of the stream, the skip,
// the visible width, the page and the mirror modes.
TEST(PictureRow, UnclippedRowsMatchTheClippedDecoder) {
  struct Case {
    const char* label;
    GphCoding coding;
    Bytes rows;  // after the header
    struct Place place;
  };
  const auto two = GphCoding::kTwoColour;
  const auto four = GphCoding::kFourColour;
  const auto plain = GphCoding::kPlain;
  // Four-colour: 10 pixels slot 1, 10 pixels slot 3, twice over.
  const Bytes tenTen = {0x02, 0x49, 0xC9, 0x02, 0x49, 0xC9};
  // Four-colour: a run of 64 + 255 + 40 pixels, then 31, 32, 33 and 1.
  const Bytes blocks = {0x07, 0x7F, 0xFF, 0x28, 0x9E, 0xDF, 0x60, 0x80};
  // A row of blocks is 359 + 31 + 32 + 33 + 1 = 456 pixels long. Under the width of 400 set below
  // it ends 10 pixels into the run of 32, while a left skip of 300 falls inside the first run,
  // brings the last two runs into view and leaves 156 pixels.
  const std::vector<Case> cases = {
      {"last row ends at the stream's end", four, tenTen, {.x = 100}},
      {"stream ends after a byte count", four, {0x02, 0x49, 0xC9, 0x02}, {.x = 100}},
      {"stream ends inside the row", four, {0x03, 0x49, 0xC9}, {.x = 100}},
      {"stream ends inside a byte count chain", four, {0x02, 0x49, 0xC9, 0xFF, 0xFF}, {.x = 100}},
      {"stream ends inside a run's chain", four, {0x02, 0x49, 0x7F, 0xFF, 0xFF}, {.x = 100}},
      {"a run's chain ends the stream", four, {0x02, 0x49, 0x7F, 0x05}, {.x = 100}},
      {"a chain running past the row's count", four, {0x01, 0x7F, 0xFF, 0x01, 0x01, 0xC2}, {.x = 100}},
      {"a chain running past the count to the stream's end", four, {0x01, 0x7F, 0xFF, 0xFF}, {.x = 100}},
      {"empty rows", four, {0x00, 0x01, 0xC4, 0x00}, {.x = 100}},
      {"runs across the fill blocks", four, Concat({blocks, blocks}), {.x = 7}},
      {"plain colour codes", plain, {0x04, 0xE4, 0x1F, 0x45, 0xDF, 0x00, 0x01, 0x3F}, {.x = 3}},
      {"two-colour run of 138 up to column 2399", two, {0x02, 0xFF, 0x0A, 0x03, 0x88, 0x77, 0x88},
       {.x = 2262, .visibleWidth = 138}},
      {"left skip inside a run", four, tenTen, {.x = 100, .leftSkip = 15}},
      {"left skip ending on a run boundary", four, tenTen, {.x = 100, .leftSkip = 10}},
      {"left skip as long as the row", four, tenTen, {.x = 100, .leftSkip = 20}},
      {"left skip past the row", four, tenTen, {.x = 100, .leftSkip = 21}},
      {"left skip across a chain", four, Concat({blocks, blocks}), {.x = 100, .leftSkip = 300}},
      {"negative left skip", four, tenTen, {.x = 100, .leftSkip = -5}},
      {"visible width of one pixel", four, tenTen, {.x = 100, .visibleWidth = 1}},
      {"visible width ends on a run boundary", four, tenTen, {.x = 100, .visibleWidth = 10}},
      {"visible width ends inside a run", four, tenTen, {.x = 100, .visibleWidth = 15}},
      {"visible width is the row", four, tenTen, {.x = 100, .visibleWidth = 20}},
      {"visible width beyond the row", four, tenTen, {.x = 100, .visibleWidth = 21}},
      {"visible width ends before a chain in the dropped bytes", four, {0x03, 0x49, 0x7F, 0xFF, 0x01, 0xC4},
       {.x = 100, .visibleWidth = 10}},
      {"visible width ends inside a long run", four, Concat({blocks, blocks}), {.x = 100, .visibleWidth = 333}},
      {"visible width reached with the stream's last byte", four, {0x02, 0x49, 0xC9}, {.x = 100, .visibleWidth = 12}},
      {"visible width reached in a row cut short", four, {0x05, 0x49, 0xC9}, {.x = 100, .visibleWidth = 12}},
      {"skip and width together", four, Concat({blocks, blocks}), {.x = 100, .leftSkip = 50, .visibleWidth = 90}},
      {"at column 0", four, tenTen, {.x = 0, .visibleWidth = 20}},
      {"ending at column 2399", four, tenTen, {.x = 2380, .visibleWidth = 20}},
      {"mirror mode 1", four, Concat({blocks, blocks}), {.x = 1200, .mirrorMode = 1, .mirrorGap = 40}},
      {"mirror mode 1 overlapping its source", four, tenTen, {.x = 100, .mirrorMode = 1, .mirrorGap = -15}},
      {"mirror mode 1 with its copy partly off the page", four, tenTen, {.x = 10, .mirrorMode = 1, .mirrorGap = 5}},
      {"mirror mode 1 in a row cut short", four, {0x02, 0x49, 0xC9, 0x03, 0x49, 0xC9}, {.x = 100, .mirrorMode = 1}},
      {"mirror mode 2", four, Concat({blocks, blocks}), {.x = 2000, .mirrorMode = 2}},
      {"mirror mode 2 ending at column 0", four, tenTen, {.x = 19, .visibleWidth = 20, .mirrorMode = 2}},
      {"mirror mode 2 from column 2399", four, tenTen, {.x = 2399, .visibleWidth = 20, .mirrorMode = 2}},
      {"mirror mode 2 with skip and width", four, Concat({blocks, blocks}),
       {.x = 1000, .leftSkip = 70, .visibleWidth = 200, .mirrorMode = 2}},
      {"other mirror modes", four, tenTen, {.x = 100, .mirrorMode = 9, .mirrorGap = 5}},
  };
  for (const Case& c : cases) {
    struct Place place = c.place;
    // The default visible width, the page's, would reach past its right edge.
    if (place.visibleWidth == Place{}.visibleWidth) place.visibleWidth = 400;
    // No row limit, so each picture runs into the end of its stream, where the two decoders could
    // most easily part.
    place.visibleRows = 0;
    // Guards the table: a placement that reaches off the page would not be a case of the unclipped
    // painting this test is about.
    ASSERT_TRUE(WhollyOnPage(place)) << c.label;
    const Bytes file = Concat({Header(c.coding), c.rows});
    // The cases hold at most three rows, so five page rows carry both decoders past the end of the
    // data.
    EXPECT_EQ(CompareWithClipped(file, place, 5), "") << c.label;
  }
}

// The same comparison over random rows, hostile bytes and placements that
// keep the visible width on the page.
TEST(PictureRow, UnclippedRowsMatchTheClippedDecoderOnRandomPictures) {
  // The fixed seed repeats the same rounds on each run with the same standard library, so the
  // round number in a failure is enough to find it again.
  std::mt19937 rng(20261218);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const GphCoding codings[] = {GphCoding::kPlain, GphCoding::kTwoColour, GphCoding::kFourColour};
  // Coding follows round % 3 and damage follows round % 4. As 3 and 4 share no factor, each coding
  // meets each kind of damage within 12 rounds.
  for (int round = 0; round < 400; ++round) {
    const GphCoding coding = codings[round % 3];
    const int width = pick(1, 700);
    Bytes file = GphHeader(width, 12, coding, static_cast<uint8_t>(pick(0, 7)), static_cast<uint8_t>(pick(0, 7)));
    for (int r = 0; r < 12; ++r) {
      std::vector<uint8_t> values(static_cast<size_t>(width));
      const int stripe = pick(1, 90);
      // Adding r changes the value a row starts with, so a decoder that slips by a row is noticed.
      // Stripes of up to 90 pixels pass 32 and 64, where plain and four-colour runs need a chain.
      for (int x = 0; x < width; ++x) values[x] = static_cast<uint8_t>((x / stripe + r) % 8);
      const Bytes row = testing::EncodeGphRow(coding, values.data(), width);
      file.insert(file.end(), row.begin(), row.end());
    }
    // At least the four header bytes are kept, so the object is still created and the cut falls
    // into the rows.
    if (round % 4 == 1) file.resize(static_cast<size_t>(pick(4, static_cast<int>(file.size()))));
    if (round % 4 == 2) {
      for (int k = pick(1, 12); k > 0; --k) {
        // Overwriting starts behind the header, so the coding stays as chosen. At least half of
        // the draws give 255 on average, which makes overlong byte counts and chains frequent.
        file[pick(4, static_cast<int>(file.size()) - 1)] = static_cast<uint8_t>(pick(0, 1) ? 255 : pick(0, 255));
      }
    }
    struct Place place;
    place.mirrorMode = static_cast<uint8_t>(pick(0, 3));
    place.visibleWidth = static_cast<int16_t>(pick(1, width + 20));
    place.leftSkip = static_cast<int16_t>(pick(-20, width / 2));
    // Mirror mode and visible width must be set before x, whose range depends on them. The width
    // is at most 720, so neither range can turn out empty, which the distribution would not allow.
    place.x = static_cast<int16_t>(place.mirrorMode == 2 ? pick(place.visibleWidth - 1, kPageWidth - 1)
                                                         : pick(0, kPageWidth - place.visibleWidth));
    place.mirrorGap = static_cast<int16_t>(pick(-800, 800));
    place.visibleRows = static_cast<int16_t>(pick(0, 14));
    ASSERT_TRUE(WhollyOnPage(place)) << "round " << round;
    ASSERT_EQ(CompareWithClipped(file, place, 14), "") << "round " << round;
  }
}

TEST(PictureObject, DrawsNothingWithoutItsFileOrHeader) {
  struct Case {
    const char* label;
    const char* file;  // null: no file
    Bytes bytes;
    int16_t topSkip;
    // An unusable header or an unfinished top skip is noticed during creation and gives kIdle. A
    // complete header without rows gives kWaiting, because the end of the data is met only when
    // the first row is drawn.
    uint8_t stateAfterCreation;
  };
  // The bytes 0x8A 0x90 are width 138 with the two-colour flag and code 1, and 0x48 0x00 is height
  // 72. In the top skip case the first row, 0x01 0x80, can be skipped, but the second announces 5
  // bytes and has none.
  const std::vector<Case> cases = {
      {"name not found", nullptr, {}, 0, kIdle},
      {"empty file", "T.GPH", {}, 0, kIdle},
      {"header cut short", "T.GPH", {0x8A, 0x90}, 0, kIdle},
      {"top skip cut short", "T.GPH", Concat({Header(GphCoding::kTwoColour), {0x01, 0x80, 0x05}}), 2, kIdle},
      {"header without rows", "T.GPH", {0x8A, 0x90, 0x48, 0x00}, 0, kWaiting},
  };
  for (const Case& c : cases) {
    PictureRig rig(2);
    if (c.file) rig.AddFile(c.file, c.bytes);
    rig.Place(0, {.x = 0, .y = 3, .topSkip = c.topSkip});
    EXPECT_EQ(rig.object(0).state, c.stateAfterCreation) << c.label;
    // Row operation and start row are expected even for an idle object, so a picture that cannot
    // be drawn still has its place in the sorted list.
    EXPECT_NE(rig.object(0).rowCallback, nullptr) << c.label;
    EXPECT_EQ(rig.object(0).startRow, 3) << c.label;
    const std::vector<Row> rows = rig.Run(6);
    for (int r = 0; r < 6; ++r) ExpectRow(rows[r], {}, std::string(c.label) + ", row " + std::to_string(r));
    EXPECT_EQ(rig.object(0).state, kIdle) << c.label;
  }
}

TEST(PictureObject, ChoosesTheDecoderAndSlotsFromTheHeader) {
  struct Case {
    GphCoding coding;
    uint8_t codeA, codeB;
    RowOperation decoder;
    std::array<uint8_t, 4> slots;
  };
  // Slot 0 is white and slot 3 black in each case. The codes go through the colour table into
  // slots 1 and 2: four-colour codes 6 and 3 become pixels 4 and 1, two-colour code 7 becomes 0. A
  // plain picture leaves both at 0, since its code bytes name their colours themselves.
  const std::vector<Case> cases = {
      {GphCoding::kPlain, 3, 2, PlainRowCallback, {7, 0, 0, 0}},
      {GphCoding::kTwoColour, 7, 0, TwoColourRowCallback, {7, 0, 7, 0}},
      {GphCoding::kFourColour, 6, 3, FourColourRowCallback, {7, 4, 1, 0}},
  };
  for (const Case& c : cases) {
    PictureRig rig(1);
    rig.AddFile("T.GPH", Concat({GphHeader(10, 1, c.coding, c.codeA, c.codeB), {0x00}}));
    rig.Place(0, {.x = 0, .y = 0});
    const PictureData& p = rig.object(0).picture;
    EXPECT_EQ(rig.object(0).rowCallback, c.decoder);
    EXPECT_EQ(rig.object(0).state, kWaiting);
    // The extra parentheses keep the commas of the template and the braces from being read as
    // separate macro arguments.
    EXPECT_EQ((std::array<uint8_t, 4>{p.slots[0], p.slots[1], p.slots[2], p.slots[3]}), c.slots);
  }
}

// Valid indexes run from 0 to count - 1. Writing to index count would replace the end marker and
// leave the list without its end.
TEST(PictureObject, CreatorIgnoresIndexesOutsideTheList) {
  PictureRig rig(1);
  rig.AddFile("T.GPH", CountingRows(3));
  rig.Place(-1, {});
  rig.Place(1, {});  // the EndMarker
  EXPECT_EQ(rig.object(1).state, kEndMarker);
  auto noList = std::make_unique<PictureScene>();
  CreatePictureObject(noList->lists[kPictureList], 0, ToItem({}), noList->store);  // no list: nothing happens
}

TEST(PictureReadAhead, ReadsBytesAndChainsToTheEndOfTheStream) {
  // Ten bytes make two full blocks of four and a last one of two, so the readers also have to deal
  // with a short block.
  const Bytes bytes = {1, 2, 3, 4, 5, 255, 255, 7, 255, 255};
  PictureData p{};
  p.stream = MakeStream(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(ReadPictureByte(p), 1);
  // One byte has been handed out already, so this is the size of the buffered block and not what
  // is left of it.
  EXPECT_EQ(p.aheadCount, 4);  // a whole block of four was buffered
  EXPECT_EQ(p.stream.position, 4u);
  EXPECT_EQ(ReadByteChain(p), 2);
  EXPECT_EQ(ReadPictureByte(p), 3);
  EXPECT_EQ(ReadPictureByte(p), 4);
  EXPECT_EQ(ReadByteChain(p), 5);
  EXPECT_EQ(ReadByteChain(p), 255 + 255 + 7);
  EXPECT_EQ(ReadByteChain(p), kReadEnd);  // the stream ends inside the chain
  EXPECT_EQ(p.stream.position, 10u);
  // The end is lasting: reading again gives kReadEnd once more and does not start over.
  EXPECT_EQ(ReadPictureByte(p), kReadEnd);
  PictureData empty{};  // zero stream: no base at all
  EXPECT_EQ(ReadPictureByte(empty), kReadEnd);
}

// Random and cut-short picture bytes with random placements: the decoders
// must stay inside their bytes and the row (the sanitizer build proves it),
// paint only colour-table values and always finish.
TEST(PictureRobustness, HostileBytesAndPlacements) {
  std::mt19937 rng(20240611);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Bytes valid = GphHeader(300, 40, GphCoding::kFourColour, 6, 3);
  for (int r = 0; r < 40; ++r) {
    std::vector<uint8_t> values(300);
    // Stripes are r + 3 pixels wide, from 3 in the first row to 42 in the last, so the rows differ
    // in length and in number of runs.
    for (int x = 0; x < 300; ++x) values[x] = static_cast<uint8_t>((x / (r + 3)) % 4);
    const Bytes row = testing::EncodeGphRow(GphCoding::kFourColour, values.data(), 300);
    valid.insert(valid.end(), row.begin(), row.end());
  }
  for (int round = 0; round < 300; ++round) {
    Bytes bytes;
    switch (round % 3) {
      case 0:  // cut short anywhere
        // The cut may also fall inside the header or leave no bytes at all.
        bytes.assign(valid.begin(), valid.begin() + pick(0, static_cast<int>(valid.size())));
        break;
      case 1:  // random bytes after a random header
        bytes.resize(pick(0, 600));
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(pick(0, 255));
        break;
      default:  // the valid picture with bytes flipped, including long 255 runs
        bytes = valid;
        for (int k = pick(1, 20); k > 0; --k) {
          // Index 0 is included, so header bytes can change too, and with them the coding, the
          // colours and the stated size.
          bytes[pick(0, static_cast<int>(bytes.size()) - 1)] = static_cast<uint8_t>(pick(0, 1) ? 255 : pick(0, 255));
        }
    }
    PictureRig rig(1);
    rig.AddFile("T.GPH", bytes);
    struct Place place;
    // These ranges include places wholly off the page, negative skips, widths and row counts, and
    // mirror copies far outside, which is why clipping has to hold for each run.
    place.x = static_cast<int16_t>(pick(-3000, 3000));
    place.y = static_cast<int16_t>(pick(-2, 3));
    place.leftSkip = static_cast<int16_t>(pick(-100, 400));
    place.topSkip = static_cast<int16_t>(pick(-5, 50));
    place.visibleWidth = static_cast<int16_t>(pick(-10, 2400));
    place.visibleRows = static_cast<int16_t>(pick(-10, 60));
    place.mirrorMode = static_cast<uint8_t>(pick(0, 3));
    place.mirrorGap = static_cast<int16_t>(pick(-3000, 3000));
    rig.Place(0, place);
    const std::vector<Row> rows = rig.Run(64);
    for (const Row& row : rows) {
      // 7, the white background, is the highest pixel value the colour table gives, so anything
      // above it did not come from the table or the cleared row.
      for (uint8_t v : row) ASSERT_LE(v, 7);
    }
  }
}

}  // namespace
}  // namespace pelmora
