// SPDX-License-Identifier: Apache-2.0
// PDF documents of the samples checked with independent tools: qpdf's
// structure check, pdfimages' list of images, pdfinfo's document
// information, and pdftoppm's 300 dpi rendering, which must give back the
// page's own pixels on every sheet.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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
#include "support/temp_folder.h"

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

  testing::TempFolder folder_{"pelmora-document"};
  const fs::path& dir_ = folder_.path();
};

TEST_F(PdfFile, EverySheetRendersThePageExactlyAt300Dpi) {
  const std::vector<uint8_t> report =
      pelmora::testing::ReadFileBytes(std::string(PELMORA_SAMPLES_DIR) + "/arterial.kxr");
  const struct {
    Paper paper;
    const char* size;  // as pdfinfo prints it
    int left, top;     // where the page lies in the 300 dpi rendering
  } sheets[] = {
      {Paper::Page, "576 x 756 pts", 0, 0},
      {Paper::Letter, "612 x 792 pts (letter)", 75, 75},
      {Paper::A4, "595.28 x 841.89 pts (A4)", 40, 179},
  };
  // With the text layer: it changes no pixel.
  PageText text;
  ASSERT_EQ(ReadPageText(text, report.data(), static_cast<uint32_t>(report.size()), DataFolders{}), kStatusOk);
  for (const bool eightBit : {true, false}) {
    const std::vector<uint8_t> raster = RenderTestPage(report, eightBit);
    for (const auto& sheet : sheets) {
      SCOPED_TRACE(std::string(eightBit ? "colour " : "grey ") + sheet.size);
      const std::string pdf =
          Write({{raster.data(), eightBit, "HARTMANN - 11/12/2001", "HARTMANN", &text}}, sheet.paper, "page.pdf");

      const CommandRun check = RunCommand("qpdf --check '" + pdf + "'");
      EXPECT_EQ(check.status, 0) << check.out;
      EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos) << check.out;

      const CommandRun images = RunCommand("pdfimages -list '" + pdf + "'");
      ASSERT_EQ(images.status, 0) << images.out;
      // page num type width height color comp bpc enc interp object ID x-ppi y-ppi
      const std::string row = std::string("image    2400  3150  index   1   ") + (eightBit ? "8" : "4") + "  image  no";
      EXPECT_NE(images.out.find(row), std::string::npos) << images.out;
      EXPECT_NE(images.out.find("   300   300 "), std::string::npos) << images.out;
      EXPECT_EQ(images.out.find("\n   1     1 "), std::string::npos) << "one image only\n" << images.out;

      const CommandRun info = RunCommand("pdfinfo '" + pdf + "'");
      EXPECT_NE(info.out.find(std::string("Page size:       ") + sheet.size), std::string::npos) << info.out;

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
  const std::string title = "M\xc3\x9cLLER, J\xc3\x96RG - 11/12/2001 10:45 AM";
  const std::string first = Write({{raster.data(), true, title, "first"}, {raster.data(), false, "", "second"}},
                                  Paper::Page, "a.pdf");
  const std::string second = Write({{raster.data(), true, title, "first"}, {raster.data(), false, "", "second"}},
                                   Paper::Page, "b.pdf");
  EXPECT_EQ(pelmora::testing::ReadFileBytes(first), pelmora::testing::ReadFileBytes(second));

  const CommandRun info = RunCommand("pdfinfo -enc UTF-8 '" + first + "'");
  EXPECT_NE(info.out.find("Title:           " + title + "\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Creator:         Pelmora 1.7.0\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("CreationDate"), std::string::npos) << "no clock in the document";

  const CommandRun meta = RunCommand("pdfinfo -meta '" + first + "'");
  for (const std::string& part : {std::string("<pdfaid:part>2</pdfaid:part>"),
                                  std::string("<pdfaid:conformance>U</pdfaid:conformance>"),
                                  "<rdf:li xml:lang=\"x-default\">" + title + "</rdf:li>",
                                  std::string("<xmp:CreatorTool>Pelmora 1.7.0</xmp:CreatorTool>")})
    EXPECT_NE(meta.out.find(part), std::string::npos) << part << "\n" << meta.out;

  // The output intent and the outline, as qpdf reads them.
  const CommandRun json = RunCommand("qpdf --json --json-key=outlines --json-key=qpdf '" + first + "'");
  EXPECT_NE(json.out.find("\"/S\": \"/GTS_PDFA1\""), std::string::npos);
  const size_t one = json.out.find("\"title\": \"first\""), two = json.out.find("\"title\": \"second\"");
  ASSERT_NE(one, std::string::npos) << json.out.substr(0, 2000);
  ASSERT_NE(two, std::string::npos);
  EXPECT_LT(one, two);
  EXPECT_NE(json.out.find("\"destpageposfrom1\": 2"), std::string::npos);
}

// A word of the page's text: its characters and the box of their cells, in
// pixels (a character cut by the page's left or right edge keeps its whole
// cell; the rows are those on the page). Words end at blanks and where two
// texts of a line leave a gap.
struct Word {
  std::string text;
  double left, top, right, bottom;
};
std::vector<Word> WordsOf(const PageText& page) {
  std::vector<Word> words;
  for (const PageTextLine& line : page.lines) {
    bool open = false;
    int previousEnd = 0;
    for (uint32_t k = line.firstText; k < line.firstText + line.textCount; ++k) {
      const PageTextItem& t = page.texts[k];
      if (k > line.firstText && t.charX != previousEnd) open = false;
      previousEnd = t.charX + static_cast<int>(t.charCount) * t.advance;
      const std::u32string_view chars = TextChars(page, t);
      for (uint32_t i = 0; i < chars.size(); ++i) {
        if (chars[i] == U' ') {
          open = false;
          continue;
        }
        const double left = t.charX + static_cast<int>(i) * t.advance;
        const double right = left + t.advance;
        if (!open) words.push_back({"", left, double(t.top), right, double(t.top + t.height)});
        open = true;
        Word& w = words.back();
        w.text += ToUtf8(chars.substr(i, 1));
        w.right = right;
        w.top = std::min(w.top, double(t.top));
        w.bottom = std::max(w.bottom, double(t.top + t.height));
      }
    }
  }
  return words;
}

// The words pdftotext -bbox finds, in pixels of the page at 300 dpi (the
// sheet's offset taken off).
std::vector<Word> BoxedWords(const std::string& bbox, double offsetX, double offsetY) {
  std::vector<Word> words;
  const double scale = 300.0 / 72.0;
  for (size_t at = 0; (at = bbox.find("<word xMin=\"", at)) != std::string::npos;) {
    double v[4];
    char text[512] = {};
    if (std::sscanf(bbox.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%511[^<]", &v[0],
                    &v[1], &v[2], &v[3], text) != 5)
      break;
    std::string t = text;
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, c] : entities) {
      for (size_t e; (e = t.find(entity)) != std::string::npos;) t.replace(e, std::string(entity).size(), c);
    }
    words.push_back({t, v[0] * scale - offsetX, v[1] * scale - offsetY, v[2] * scale - offsetX, v[3] * scale - offsetY});
    at += 10;
  }
  return words;
}

// Every word of the page's text is a word of pdftotext -bbox within 2
// pixels on each side, and pdftotext finds no other.
void ExpectWordsInPlace(const PageText& page, const std::string& pdf, double offsetX, double offsetY) {
  const CommandRun bbox = RunCommand("pdftotext -enc UTF-8 -bbox '" + pdf + "' -");
  ASSERT_EQ(bbox.status, 0) << bbox.out;
  std::vector<Word> found = BoxedWords(bbox.out, offsetX, offsetY);
  const std::vector<Word> want = WordsOf(page);
  EXPECT_EQ(found.size(), want.size());
  for (const Word& w : want) {
    auto near = [&w](const Word& f) {
      return f.text == w.text && std::abs(f.left - w.left) <= 2 && std::abs(f.right - w.right) <= 2 &&
             std::abs(f.top - w.top) <= 2 && std::abs(f.bottom - w.bottom) <= 2;
    };
    const auto it = std::find_if(found.begin(), found.end(), near);
    if (it == found.end()) {
      ADD_FAILURE() << "'" << w.text << "' at " << w.left << "," << w.top << " - " << w.right << "," << w.bottom;
      continue;
    }
    found.erase(it);
  }
  for (const Word& f : found) ADD_FAILURE() << "pdftotext found '" << f.text << "' at " << f.left << "," << f.top;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (c == ' ' || c == '\n' || c == '\f') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  std::sort(words.begin(), words.end());
  return words;
}

TEST_F(PdfFile, TextLayerLiesOverTheDrawnLetters) {
  pelmora::testing::ReportWriter w;
  w.SetPatientName("M\x9A" "LLER, J\x99RG");
  w.AddText(100, 600, 0x1C, "Box \xC9\xCD\xBB \xB3\xC4\xB3 caf\x82 \xE1 \xF8" "C 5\xE6m");
  w.AddText(-40, 700, 0x1D, "ABCDE cut left");
  w.AddText(2000, 800, 0x1E, "cut at the right edge of the page");
  w.AddText(100, 3140, 0x1C, "foot");
  w.AddText(300, 900, 0x1C, "Left \x02" "red\x07 ( ) \\ & < >");
  const std::vector<uint8_t> synthetic = w.Build();
  struct Report {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Report> reports = {{"synthetic", synthetic}};
  for (const char* sample : {"arterial.kxr", "spectral.kxr", "venous.kxr", "upper.kxr"})
    reports.push_back({sample, pelmora::testing::ReadFileBytes(std::string(PELMORA_SAMPLES_DIR) + "/" + sample)});
  for (const Report& r : reports) {
    SCOPED_TRACE(r.name);
    PageText text;
    ASSERT_EQ(ReadPageText(text, r.bytes.data(), static_cast<uint32_t>(r.bytes.size()), DataFolders{}), kStatusOk);
    const std::vector<uint8_t> raster = RenderTestPage(r.bytes, true);
    const std::string pdf = Write({{raster.data(), true, "t", "b", &text}}, Paper::Page, "text.pdf");
    // Every word, in its place.
    ExpectWordsInPlace(text, pdf, 0, 0);
    // The words pdftotext reads are those of the page's text.
    const CommandRun plain = RunCommand("pdftotext -enc UTF-8 '" + pdf + "' -");
    EXPECT_EQ(Split(plain.out), Split(ToUtf8(text.reading)));
    // Every font of the document is embedded and maps its codes to Unicode.
    const CommandRun fonts = RunCommand("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts.out.find("Type 3            Custom           yes no  yes"), std::string::npos) << fonts.out;
  }
  // On a larger sheet the layer moves with the image; a merged document
  // carries each page's own layer.
  PageText text;
  ASSERT_EQ(ReadPageText(text, synthetic.data(), static_cast<uint32_t>(synthetic.size()), DataFolders{}), kStatusOk);
  PageText none;
  const std::vector<uint8_t> raster = RenderTestPage(synthetic, false);
  const std::string letter =
      Write({{raster.data(), false, "t", "b", &none}, {raster.data(), false, "t", "b", &text}}, Paper::Letter, "l.pdf");
  const CommandRun first = RunCommand("pdftotext -f 1 -l 1 '" + letter + "' -");
  EXPECT_EQ(Split(first.out), std::vector<std::string>{});
  RunCommand("qpdf --empty --pages '" + letter + "' 2 -- '" + (dir_ / "second.pdf").string() + "'");
  ExpectWordsInPlace(text, (dir_ / "second.pdf").string(), 75, 75);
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
