// SPDX-License-Identifier: Apache-2.0
#include "exchange/pdf/pdf_text_layer.h"

#include "exchange/pdf/pdf_number.h"

#include <cstdio>
#include <memory>

namespace pelmora::exchange {

namespace {

using QH = QPDFObjectHandle;

constexpr double kPointsPerPixel = 72.0 / kDotsPerInch;
constexpr int kCellRows = 50;
// The text's baseline lies below the top of its cell by this many rows
// (capitals stand on row 39), and the font's box reaches from there up to
// the cell's top and down to its bottom: glyph space is 1000 units to the
// cell's 50 rows.
constexpr int kBaselineRow = 40;
constexpr int kAscent = 1000 * kBaselineRow / kCellRows;                // 800
constexpr int kDescent = -1000 * (kCellRows - kBaselineRow) / kCellRows;  // -200
constexpr int kFontAdvance = 30;                                      // face 0
constexpr int kGlyphWidth = 1000 * kFontAdvance / kCellRows;            // 600

std::string Hex(uint32_t v, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, v);
  return buffer;
}

// UTF-16 big-endian hex of one character.
std::string Utf16Hex(char32_t c) {
  if (c < 0x10000) return Hex(c, 4);
  c -= 0x10000;
  return Hex(0xD800 + (c >> 10), 4) + Hex(0xDC00 + (c & 0x3FF), 4);
}

// Maps the character codes 32 to 255 to the characters the page draws for them.
std::string ToUnicodeCMap() {
  std::string m =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
      "1 beginbfrange\n<20> <7E> <0020>\nendbfrange\n";
  for (int first = 127; first <= 255; first += 100) {
    const int last = std::min(first + 99, 255);
    m += std::to_string(last - first + 1) + " beginbfchar\n";
    for (int b = first; b <= last; ++b)
      m += "<" + Hex(static_cast<uint32_t>(b), 2) + "> <" + Utf16Hex(UnicodeOfCp437(static_cast<uint8_t>(b))) + ">\n";
    m += "endbfchar\n";
  }
  m += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return m;
}

}  // namespace

std::string TextLayerOperators(const PageText& text) {
  if (text.texts.empty()) return {};
  std::string ops = "BT\n3 Tr\n";
  std::string size, scale = "100";
  for (const PageTextItem& t : text.texts) {
    // A text cut by the foot of the page covers only its rows on the page:
    // it is set smaller to fit them, and stretched back to its advance.
    const double rows = t.height;
    const std::string textSize = PdfNumber(rows * kPointsPerPixel);
    const std::string textScale = PdfNumber(100.0 * t.advance / kFontAdvance * kCellRows / rows);
    if (textSize != size) ops += "/T0 " + textSize + " Tf\n";
    if (textScale != scale) ops += textScale + " Tz\n";
    size = textSize;
    scale = textScale;
    const double x = t.charX * kPointsPerPixel;
    const double y = (kPageHeight - t.top - rows * kBaselineRow / kCellRows) * kPointsPerPixel;
    ops += "1 0 0 1 " + PdfNumber(x) + " " + PdfNumber(y) + " Tm\n<";
    for (const char c : TextCodes(text, t)) ops += Hex(static_cast<uint8_t>(c), 2);
    ops += "> Tj\n";
  }
  ops += "ET\n";
  return ops;
}

QH MakeTextFont(QPDF& pdf) {
  const int width = kGlyphWidth;
  // One glyph without a drawing, its width the advance, for every code.
  QH glyph = pdf.newStream(std::to_string(width) + " 0 d0\n");
  QH procs = QH::newDictionary();
  QH differences = QH::newArray();
  differences.appendItem(QH::newInteger(32));
  QH widths = QH::newArray();
  for (int b = 32; b <= 255; ++b) {
    const std::string name = b == 'm' ? "/m" : "/c" + std::to_string(b);
    procs.replaceKey(name, glyph);
    differences.appendItem(QH::newName(name));
    widths.appendItem(QH::newInteger(width));
  }
  QH encoding = QH::newDictionary();
  encoding.replaceKey("/Type", QH::newName("/Encoding"));
  encoding.replaceKey("/Differences", differences);
  QH font = pdf.makeIndirectObject(QH::newDictionary());
  font.replaceKey("/Type", QH::newName("/Font"));
  font.replaceKey("/Subtype", QH::newName("/Type3"));
  font.replaceKey("/FontBBox", QH::newArray(QH::Rectangle(0, kDescent, width, kAscent)));
  font.replaceKey("/FontMatrix", QH::newArray({QH::newReal("0.001"), QH::newInteger(0), QH::newInteger(0),
                                               QH::newReal("0.001"), QH::newInteger(0), QH::newInteger(0)}));
  font.replaceKey("/CharProcs", procs);
  font.replaceKey("/Encoding", encoding);
  font.replaceKey("/FirstChar", QH::newInteger(32));
  font.replaceKey("/LastChar", QH::newInteger(255));
  font.replaceKey("/Widths", widths);
  font.replaceKey("/Resources", QH::newDictionary());
  font.replaceKey("/ToUnicode", pdf.newStream(ToUnicodeCMap()));
  QH descriptor = pdf.makeIndirectObject(QH::newDictionary());
  descriptor.replaceKey("/Type", QH::newName("/FontDescriptor"));
  descriptor.replaceKey("/FontName", QH::newName("/PelmoraText"));
  descriptor.replaceKey("/Flags", QH::newInteger(1 | 32));  // fixed pitch, non-symbolic
  descriptor.replaceKey("/FontBBox", QH::newArray(QH::Rectangle(0, kDescent, width, kAscent)));
  descriptor.replaceKey("/ItalicAngle", QH::newInteger(0));
  descriptor.replaceKey("/Ascent", QH::newInteger(kAscent));
  descriptor.replaceKey("/Descent", QH::newInteger(kDescent));
  descriptor.replaceKey("/CapHeight", QH::newInteger(kAscent));
  descriptor.replaceKey("/StemV", QH::newInteger(0));
  font.replaceKey("/FontDescriptor", descriptor);
  return font;
}

}  // namespace pelmora::exchange
