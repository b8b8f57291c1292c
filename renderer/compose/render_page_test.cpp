// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compose/context.h"
#include "compose/platform_folders.h"
#include "engine/pixels.h"
#include "pelmora/render.h"
#include "support/report_writer.h"
#include "support/temp_folder.h"

namespace pelmora {
namespace {

using testing::ReportWriter;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes RasterFor(bool eightBit, uint8_t fill) { return Bytes(eightBit ? kColourRasterBytes : kGreyRasterBytes, fill); }

// Only the built-in data files: nothing on disk takes part.
const DataFolders kBuiltinOnly{};

// A report with something of every kind.
Bytes BusyReport(int variant) {
  // The variant changes the name, the samples and one line's end, so the two reports give
  // different pages and state leaking between renders would show.
  ReportWriter w;
  w.SetPatientName(variant ? "SECOND, PATIENT" : "FIRST, PATIENT");
  w.SetPatientId("12345");
  w.SetExamDate("01/02/2003");
  w.SetRightLine(1, "Vascular Lab");
  w.SetLabel(0, {500, 1000, 0x01, "12"});
  w.SetLabel(1, {700, 1000, 0x00, "1234"});
  // Braced arguments are evaluated left to right, so "Right" enters the caption area before
  // "Left".
  w.SetTrace(0, {200, 1200, 0, 400, 128, 0x04, 10, -1, w.AddCaption("Right"), w.AddCaption("Left")});
  // A sawtooth that wraps at 256: variant 0 starts 0, 7, 14 and sample 37 is 259 % 256 = 3;
  // variant 1 starts at 50.
  for (int i = 0; i < 400; ++i) w.SetSample(i, static_cast<uint8_t>((i * 7 + variant * 50) % 256));
  w.AddText(100, 2000, 0x1C, "A text item");
  w.AddText(100, 2100, 0x5D, "Underlined");
  w.AddPicture({1500, 1200, "leg.gph", 0, 0, 0, 0, 0, 0, 300, 600});
  w.AddLine({100, 2500, 2000, static_cast<int16_t>(2600 + variant * 100)});
  w.AddLine({300, 2500, 300, 3000, 11, 216, 2388, 3138, 0x36, 0x12});
  return w.Build();
}

TEST(RenderPage, StatusesAndUntouchedRaster) {
  Bytes minimal = ReportWriter().Build();
  Bytes unsigned_ = minimal;
  unsigned_[0] = 0xFF;
  Bytes badTrace = minimal;
  ReportWriter::PutI16(badTrace, 245 + 4, 4);  // first sample of an empty slot
  Bytes shortFile(minimal.begin(), minimal.end() - 1);
  struct Case {
    const char* name;
    const Bytes* file;
    int16_t status;
  };
  for (const Case& c : {Case{"minimal", &minimal, kStatusOk}, Case{"4868 bytes", &shortFile, kStatusTooShort},
                        Case{"signature", &unsigned_, kStatusInvalid}, Case{"first sample", &badTrace, kStatusInvalid}}) {
    for (bool eightBit : {false, true}) {
      Bytes raster = RasterFor(eightBit, 0xAA);
      EXPECT_EQ(RenderPage(raster.data(), c.file->data(), static_cast<uint32_t>(c.file->size()), eightBit ? 1 : 0,
                           kBuiltinOnly),
                c.status)
          << c.name;
      if (c.status != kStatusOk) {
        // A refusal must come before the row loop, the only writer of the raster, so the whole
        // fill survives.
        EXPECT_EQ(std::count(raster.begin(), raster.end(), 0xAA), static_cast<long>(raster.size())) << c.name;
      } else {
        // A finished page overwrites every byte. This also needs the minimal page to contain no
        // 0xAA pixel data of its own.
        EXPECT_EQ(std::count(raster.begin(), raster.end(), 0xAA), 0) << c.name;
      }
    }
  }
  // Any value other than 0 is the colour page; no file bytes is too short.
  Bytes raster = RasterFor(true, 0xAA);
  EXPECT_EQ(RenderPage(raster.data(), minimal.data(), kHeaderSize, -7, kBuiltinOnly), kStatusOk);
  EXPECT_EQ(raster[0], kBackgroundPixel);
  // The null pointer makes RenderPage treat the size as 0, so the claimed 5000 bytes are never
  // read.
  EXPECT_EQ(RenderPage(raster.data(), nullptr, 5000, 1, kBuiltinOnly), kStatusTooShort);
  // The size is checked before the raster, so this file must be long enough to reach the null
  // raster check.
  EXPECT_EQ(RenderPage(nullptr, minimal.data(), kHeaderSize, 1, kBuiltinOnly), kStatusInvalid);
}

// As many text items as fit, all drawing one long pool text that runs far
// past the right page edge.
Bytes ManyLongTexts() {
  ReportWriter w;
  std::string text;
  // Every 11th character is a code from 1 to 7 (i = 11 gives 1 + 4 = 5), the others are capitals.
  // None is 0, so the text ends only at the NUL appended below.
  for (int i = 0; i < 15000; ++i) text += static_cast<char>(i % 11 == 0 ? 1 + i % 7 : 'A' + i % 26);
  w.pool().assign(text.begin(), text.end());
  w.pool().push_back(0);
  // Text and items share the kMaxPoolBytes limit, so the items get what the text and its NUL leave
  // over.
  const int items = (kMaxPoolBytes - static_cast<int>(w.pool().size())) / static_cast<int>(kTextItemSize);
  for (int i = 0; i < items; ++i) {
    // x runs from 0 to 2350 in steps of 50 and the style byte from 0 to 127; offset 0 makes all
    // items share the one text.
    w.AddTextAtOffset(static_cast<int16_t>(i % 48 * 50), static_cast<int16_t>(i % 3150),
                      static_cast<uint8_t>(i % 128), 0);
  }
  return w.Build();
}

// Hostile files end with a status, inside their buffers (the sanitizer build
// checks the reads and writes), and quickly.
TEST(RenderPage, HostileReportsFinish) {
  {
    const Bytes file = ManyLongTexts();
    for (bool eightBit : {false, true}) {
      Bytes raster = RasterFor(eightBit, 0);
      EXPECT_EQ(RenderPage(raster.data(), file.data(), static_cast<uint32_t>(file.size()), eightBit, kBuiltinOnly),
                kStatusOk);
    }
  }
  std::vector<Bytes> files;
  {
    Bytes loop = ReportWriter().Build();
    const uint32_t at = static_cast<uint32_t>(loop.size());
    loop.resize(at + 8, 0);
    loop[at] = 1;
    // Claims 32767 records although the file ends right after these 8 bytes.
    ReportWriter::PutI16(loop, at + 2, 32767);
    ReportWriter::PutU32(loop, at + 4, at);  // points at itself
    ReportWriter::PutU32(loop, kChunkChainOffsetField, at);
    files.push_back(loop);
  }
  {
    ReportWriter w;
    w.pictureItemsOffset = kHeaderSize;
    w.pictureItemCount = 32767;
    Bytes b = w.Build();
    b.resize(b.size() + kPictureItemSize * 32767, 0);
    // The items start where the bare header ends, so this stride meets each appended item at its
    // first byte.
    for (size_t i = kHeaderSize; i < b.size(); i += kPictureItemSize) {
      // The name sits at bytes 8 to 14 of the item; the zero fill from resize supplies its NUL.
      b[i + 8] = 'l', b[i + 9] = 'e', b[i + 10] = 'g', b[i + 11] = '.', b[i + 12] = 'g', b[i + 13] = 'p',
              b[i + 14] = 'h';
      ReportWriter::PutI16(b, i, static_cast<int16_t>(i % 2400));
      ReportWriter::PutI16(b, i + 2, static_cast<int16_t>(i % 3150));
      ReportWriter::PutI16(b, i + 32, 10);  // small, so that the page stays quick
      ReportWriter::PutI16(b, i + 34, 1);
    }
    const uint32_t lines = static_cast<uint32_t>(b.size());
    b.resize(b.size() + 8, 0);
    b[lines] = 1;
    ReportWriter::PutI16(b, lines + 2, 32767);
    for (int k = 0; k < 32767; ++k) {
      const size_t at = b.size();
      b.resize(at + kLineRecordSize, 0);
      const auto x = static_cast<int16_t>(k % 2400), y = static_cast<int16_t>(k % 3100);
      // Endpoints mirror each other across the page: k = 0 runs from (0, 0) to (2399, 20). The
      // lowest end is 3099 + 20 = 3119, so all lines stay on the page.
      const int16_t f[8] = {x, y, static_cast<int16_t>(2399 - x), static_cast<int16_t>(y + 20), 0, 0, 2399, 3149};
      for (int i = 0; i < 8; ++i) ReportWriter::PutI16(b, at + 2 * i, f[i]);
      b[at + 16] = 0x77;
      b[at + 17] = 0x99;
    }
    // The next chunk's offset is the end of the file, where there is nothing left to read.
    ReportWriter::PutU32(b, lines + 4, static_cast<uint32_t>(b.size()));
    ReportWriter::PutU32(b, kChunkChainOffsetField, lines);
    files.push_back(b);
  }
  {
    // Every slot used at the page's far edges with the largest sample counts.
    ReportWriter w;
    for (int k = 0; k < 12; ++k) {
      // y runs from -100 to 3200, past both ends of the page. The last two values are caption
      // offsets far outside the caption area, for which CaptionText gives an empty text.
      w.SetTrace(k, {static_cast<int16_t>(k % 2 ? 2399 : -32768), static_cast<int16_t>(k * 300 - 100), 2952, 32767,
                     255, 0xFC, 32767, 7, 32767, -32768});
    }
    for (int k = 0; k < 26; ++k) w.SetLabel(k, {2399, static_cast<int16_t>(k * 130 - 60), 0x01, "\x01\x02\x03\x04"});
    w.SetSpectralBlock(Bytes(236800, 0xFF));
    files.push_back(w.Build());
  }
  for (const Bytes& file : files) {
    for (bool eightBit : {false, true}) {
      Bytes raster = RasterFor(eightBit, 0);
      const int16_t status =
          RenderPage(raster.data(), file.data(), static_cast<uint32_t>(file.size()), eightBit, kBuiltinOnly);
      // Either status will do; what matters is that the render returns.
      EXPECT_TRUE(status == kStatusOk || status == kStatusInvalid);
    }
  }
}

TEST(RenderPage, ThreadsDoNotMeet) {
  const Bytes reports[2] = {BusyReport(0), BusyReport(1)};
  Bytes sequential[2][2];
  for (int r = 0; r < 2; ++r) {
    for (int depth = 0; depth < 2; ++depth) {
      sequential[r][depth] = RasterFor(depth, 0);
      ASSERT_EQ(RenderPage(sequential[r][depth].data(), reports[r].data(), static_cast<uint32_t>(reports[r].size()),
                           depth),
                kStatusOk);
    }
  }
  // Both reports in both depths at once, several rounds.
  for (int round = 0; round < 3; ++round) {
    Bytes pages[2][2];
    std::vector<std::thread> threads;
    for (int r = 0; r < 2; ++r) {
      for (int depth = 0; depth < 2; ++depth) {
        pages[r][depth] = RasterFor(depth, 0);
        // r and depth are captured by value because the loops change them while threads run; pages
        // is shared by reference, but each thread writes only its own raster. The status needs no
        // check: a refused render leaves zeros, which differ from the reference.
        threads.emplace_back([&, r, depth] {
          RenderPage(pages[r][depth].data(), reports[r].data(), static_cast<uint32_t>(reports[r].size()), depth);
        });
      }
    }
    // All threads must end before pages is compared, and before it goes out of scope.
    for (std::thread& t : threads) t.join();
    for (int r = 0; r < 2; ++r) {
      for (int depth = 0; depth < 2; ++depth) EXPECT_TRUE(pages[r][depth] == sequential[r][depth]) << r << depth;
    }
  }
}

TEST(RenderPage, DefaultDataFolders) {
  const DataFolders folders = DefaultDataFolders();
  const std::string program = fs::canonical("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(folders.graphic, GraphicFolderOfInstall(ExecutableFolder(), PELMORA_INSTALL_BINDIR,
                                                    PELMORA_INSTALL_LIBEXECDIR, PELMORA_INSTALL_DATADIR));
  EXPECT_EQ(fs::canonical(folders.program).string() + "/", program);
  EXPECT_EQ(folders.program.back(), '/');
}

TEST(RenderPage, GraphicFolderFollowsTheInstallation) {
  const struct {
    const char *program, *want;
  } cases[] = {
      {"/usr/bin/", "/usr/share/pelmora/graphic/"},
      {"/opt/pelmora/bin/", "/opt/pelmora/share/pelmora/graphic/"},
      {"/opt/pelmora/libexec/pelmora/", "/opt/pelmora/share/pelmora/graphic/"},
      {"/home/me/src/build/tools/", "/home/me/src/build/tools/../share/pelmora/graphic/"},
      {"/bin2/", "/bin2/../share/pelmora/graphic/"},  // a folder whose name only starts like bin
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GraphicFolderOfInstall(c.program, "bin", "libexec/pelmora", "share/pelmora"), c.want) << c.program;
}

// A temporary graphic folder holding one picture file.
struct GraphicFolder {
  testing::TempFolder folder{"pelmora-logo"};
  const fs::path& path = folder.path();
  explicit GraphicFolder(const Bytes& logo) {
    std::FILE* f = std::fopen((path / "hdrlogo.gph").c_str(), "wb");
    if (!logo.empty()) std::fwrite(logo.data(), 1, logo.size(), f);
    std::fclose(f);
  }
};

TEST(ComposePage, LogoIsCentredInItsBox) {
  struct Case {
    Bytes head;  // the picture's first bytes
    int16_t x, y, width, height;
  };
  // The sizes are little-endian words and the margins are halved: 200 x 100 gives x = 2100 + (300
  // - 200) / 2 = 2150 and y = (200 - 100) / 2 = 50. In the second case 0x912C keeps 0x12C = 300.
  const Case cases[] = {
      {{200, 0, 100, 0}, 2150, 50, 200, 100},
      {{0x2C, 0x91, 0x4C, 0x00}, 2100, 62, 300, 76},        // 300 x 76, flags in the high bits
      {{0xFF, 0xFF, 0xFF, 0xFF}, 2100, 0, 300, 200},        // limited to the box
      {{0x64, 0x00}, 2200, 100, 100, 0},                    // the height word is missing
      {{}, 2250, 100, 0, 0},                                // an empty file
  };
  for (const Case& c : cases) {
    GraphicFolder folder(c.head);
    auto ctx = std::make_unique<RenderContext>();
    const std::string graphic = folder.path.string() + "/";
    // The store holds only a pointer, so graphic must outlive the lookup. programFolder stays
    // null, which the store takes as no folder.
    ctx->store.graphicFolder = &graphic;
    const PictureItem logo = MakeLogoItem(*ctx);
    EXPECT_EQ(logo.x, c.x) << c.width;
    EXPECT_EQ(logo.y, c.y) << c.width;
    EXPECT_EQ(logo.visibleWidth, c.width);
    EXPECT_EQ(logo.visibleRows, c.height);
    EXPECT_EQ(logo.leftSkip, 0);
    EXPECT_EQ(logo.topSkip, 0);
    EXPECT_STREQ(logo.name, "hdrlogo.gph");
    // No RenderPage runs here to release the store, so the test frees the loaded file itself.
    ReleaseDataFiles(ctx->store);
  }
  // Runs only without a built-in logo. A logo found nowhere stays at the box corner (2100, 0),
  // whereas an empty file is centred at (2250, 100).
  if (!FindBuiltinDataFile("HDRLOGO.GPH")) {
    auto ctx = std::make_unique<RenderContext>();
    const PictureItem logo = MakeLogoItem(*ctx);
    EXPECT_EQ(logo.x, 2100);
    EXPECT_EQ(logo.y, 0);
    EXPECT_EQ(logo.visibleWidth, 0);
  }
}

}  // namespace
}  // namespace pelmora
