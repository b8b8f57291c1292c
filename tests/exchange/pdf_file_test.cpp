// PDF documents of the samples checked with independent tools: qpdf's
// structure check, pdfimages' list of images, pdfinfo's document
// information, and pdftoppm's 300 dpi rendering, which must give back the
// page's own pixels on every sheet.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/pdf/pdf_document.h"
#include "page_checks.h"
#include "page/page_files.h"
#include "pelmora/render.h"
#include "support/bitmap_reader.h"
#include "support/report_writer.h"

namespace pelmora::exchange {
namespace {

namespace fs = std::filesystem;

// A binary PPM as pdftoppm writes it.
struct Ppm {
  // A size of zero marks a picture that could not be read.
  int width = 0, height = 0;
  // Three bytes a pixel, top row first, with no padding between rows.
  std::vector<uint8_t> rgb;
};
Ppm ReadPpm(const std::string& path) {
  Ppm ppm;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> ppm.width >> ppm.height >> maxValue;
  // Exactly one whitespace byte parts the header from the samples. Skipping more would swallow
  // pixels whose values happen to look like blanks or line ends.
  in.get();
  // A maximum of 255 means one byte a sample. A missing file leaves magic empty and ends here too,
  // and the zero size then fails the caller's size checks.
  if (magic != "P6" || maxValue != 255) return {};
  // The cast comes first so that the product is computed as size_t: 2400 x 3150 x 3 = 22,680,000
  // bytes for a bare page.
  ppm.rgb.resize(static_cast<size_t>(ppm.width) * ppm.height * 3);
  in.read(reinterpret_cast<char*>(ppm.rgb.data()), static_cast<std::streamsize>(ppm.rgb.size()));
  return ppm;
}

class PdfFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelmora-pdf-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Collects the writer's output in memory, then saves it under name in the test's folder,
  // replacing a file of that name. A failure is recorded with EXPECT, because ASSERT cannot be
  // used in a function that returns a value.
  std::string Write(const std::vector<PdfPage>& pages, Paper paper, const std::string& name) {
    std::vector<uint8_t> bytes;
    const Status s = WritePdf(pages, paper, [&](const uint8_t* d, size_t n) {
      bytes.insert(bytes.end(), d, d + n);
      // True tells the writer to go on; AFailingSinkIsAnError covers the other answer.
      return true;
    });
    EXPECT_TRUE(s.ok()) << s.reason();
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  fs::path dir_;
};

TEST_F(PdfFile, EverySheetRendersThePageExactlyAt300Dpi) {
  const std::vector<uint8_t> report =
      pelmora::testing::ReadFileBytes(std::string(PELMORA_SAMPLES_DIR) + "/arterial.kxr");
  // The page is 2400 x 3150 pixels, at 300 dpi 576 x 756 points, and is centred on larger paper.
  // Letter leaves (612 - 576) / 2 = 18 points a side, which is 75 pixels. A4 leaves 9.64 points at
  // the left and 42.945 at the top, rounded to 40 and 179 pixels.
  const struct {
    Paper paper;
    const char* size;  // as pdfinfo prints it
    int left, top;     // where the page lies in the 300 dpi rendering
  } sheets[] = {
      {Paper::Page, "576 x 756 pts", 0, 0},
      {Paper::Letter, "612 x 792 pts (letter)", 75, 75},
      {Paper::A4, "595.28 x 841.89 pts (A4)", 40, 179},
  };
  for (const bool eightBit : {true, false}) {
    const std::vector<uint8_t> raster = RenderTestPage(report, eightBit);
    for (const auto& sheet : sheets) {
      SCOPED_TRACE(std::string(eightBit ? "colour " : "grey ") + sheet.size);
      const std::string pdf =
          Write({{raster.data(), eightBit, "HARTMANN - 11/12/2001", "HARTMANN"}}, sheet.paper, "page.pdf");

      const CommandRun check = RunCommand("qpdf --check '" + pdf + "'");
      // qpdf has exit codes of its own for warnings and for errors, so 0 rules out both.
      EXPECT_EQ(check.status, 0) << check.out;
      EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos) << check.out;

      const CommandRun images = RunCommand("pdfimages -list '" + pdf + "'");
      ASSERT_EQ(images.status, 0) << images.out;
      // page num type width height color comp bpc enc interp object ID x-ppi y-ppi
      const std::string row = std::string("image    2400  3150  index   1   ") + (eightBit ? "8" : "4") + "  image  no";
      EXPECT_NE(images.out.find(row), std::string::npos) << images.out;
      // 300 pixels an inch both ways means the image is placed unscaled, which the exact
      // comparison below depends on.
      EXPECT_NE(images.out.find("   300   300 "), std::string::npos) << images.out;
      // The list counts images from 0, so a row for page 1, image 1 would be a second image.
      EXPECT_EQ(images.out.find("\n   1     1 "), std::string::npos) << "one image only\n" << images.out;

      const CommandRun info = RunCommand("pdfinfo '" + pdf + "'");
      EXPECT_NE(info.out.find(std::string("Page size:       ") + sheet.size), std::string::npos) << info.out;

      // pdftoppm adds "-1.ppm" to the given prefix. The name is the same for every sheet, so the
      // status is asserted before reading, lest the previous sheet's rendering be compared.
      const CommandRun rendered = RunCommand("pdftoppm -r 300 '" + pdf + "' '" + (dir_ / "r").string() + "'");
      ASSERT_EQ(rendered.status, 0) << rendered.out;
      const Ppm ppm = ReadPpm((dir_ / "r-1.ppm").string());
      ASSERT_GE(ppm.width, sheet.left + kPageWidth);
      ASSERT_GE(ppm.height, sheet.top + kPageHeight);
      long wrong = 0, inkOutside = 0;
      for (int y = 0; y < ppm.height; ++y)
        for (int x = 0; x < ppm.width; ++x) {
          const uint8_t* got = &ppm.rgb[(static_cast<size_t>(y) * ppm.width + x) * 3];
          const int px = x - sheet.left, py = y - sheet.top;
          // Outside the page's rectangle the sheet must be pure white. This comes before
          // PageColour, which would index outside the raster for such a pixel.
          if (px < 0 || py < 0 || px >= kPageWidth || py >= kPageHeight) {
            if (got[0] != 255 || got[1] != 255 || got[2] != 255) ++inkOutside;
            continue;
          }
          const page::Rgb want = PageColour(raster, eightBit, px, py);
          if (got[0] != want.red || got[1] != want.green || got[2] != want.blue) ++wrong;
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(inkOutside, 0);
    }
  }
}

TEST_F(PdfFile, DocumentInformationArchivalDeclarationAndSameBytesEachTime) {
  pelmora::testing::ReportWriter w;
  const std::vector<uint8_t> raster = RenderTestPage(w.Build(), true);
  // The two umlauts are UTF-8 bytes, so the title also tests text beyond ASCII in the document
  // information and in the XMP metadata.
  const std::string title = "M\xc3\x9cLLER, J\xc3\x96RG - 11/12/2001 10:45 AM";
  // The second page reads the same raster as grey. That needs half as many bytes, so the buffer is
  // large enough, and its looks do not matter because no pixels are compared here. Its empty title
  // leaves the first page's as the document's.
  const std::string first = Write({{raster.data(), true, title, "first"}, {raster.data(), false, "", "second"}},
                                  Paper::Page, "a.pdf");
  const std::string second = Write({{raster.data(), true, title, "first"}, {raster.data(), false, "", "second"}},
                                   Paper::Page, "b.pdf");
  EXPECT_EQ(pelmora::testing::ReadFileBytes(first), pelmora::testing::ReadFileBytes(second));

  const CommandRun info = RunCommand("pdfinfo -enc UTF-8 '" + first + "'");
  // The line end is part of the searched text, so a longer value does not pass: "Pages: 2" would
  // otherwise also match 20.
  EXPECT_NE(info.out.find("Title:           " + title + "\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Creator:         Pelmora 1.7.0\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("CreationDate"), std::string::npos) << "no clock in the document";

  const CommandRun meta = RunCommand("pdfinfo -meta '" + first + "'");
  // Part 2 with conformance B declares PDF/A-2b. The elements are spelled as std::string because a
  // braced list in a loop must have one element type.
  for (const std::string& part : {std::string("<pdfaid:part>2</pdfaid:part>"),
                                  std::string("<pdfaid:conformance>B</pdfaid:conformance>"),
                                  "<rdf:li xml:lang=\"x-default\">" + title + "</rdf:li>",
                                  std::string("<xmp:CreatorTool>Pelmora 1.7.0</xmp:CreatorTool>")})
    EXPECT_NE(meta.out.find(part), std::string::npos) << part << "\n" << meta.out;

  // The output intent and the outline, as qpdf reads them.
  const CommandRun json = RunCommand("qpdf --json --json-key=outlines --json-key=qpdf '" + first + "'");
  // PDF/A-2 keeps this output intent name from part 1, so the 1 does not contradict the
  // declaration above.
  EXPECT_NE(json.out.find("\"/S\": \"/GTS_PDFA1\""), std::string::npos);
  const size_t one = json.out.find("\"title\": \"first\""), two = json.out.find("\"title\": \"second\"");
  // Both positions must be real before they are compared: npos is the largest size_t, so a missing
  // second title would pass as "later".
  ASSERT_NE(one, std::string::npos) << json.out.substr(0, 2000);
  ASSERT_NE(two, std::string::npos);
  EXPECT_LT(one, two);
  EXPECT_NE(json.out.find("\"destpageposfrom1\": 2"), std::string::npos);
}

// When the sink refuses data, WritePdf must report it as a status with a reason. The last check
// shows that a document without pages is refused even when the sink accepts everything.
TEST_F(PdfFile, AFailingSinkIsAnError) {
  const std::vector<uint8_t> raster(kGreyRasterBytes, 0);
  const Status s = WritePdf({{raster.data(), false, "t", "b"}}, Paper::Page,
                            [](const uint8_t*, size_t) { return false; });
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.reason(), "write failed");
  EXPECT_FALSE(WritePdf({}, Paper::Page, [](const uint8_t*, size_t) { return true; }).ok());
}

}  // namespace
}  // namespace pelmora::exchange
