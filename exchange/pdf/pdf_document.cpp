// SPDX-License-Identifier: Apache-2.0
#include "exchange/pdf/pdf_document.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "page/deflate.h"
#include "exchange/pdf/pdf_number.h"
#include "exchange/pdf/pdf_text_layer.h"
#include "exchange/report_info.h"

namespace pelmora::exchange {

extern const uint8_t kSrgbProfile[];
extern const size_t kSrgbProfile_SIZE;

namespace {

using QH = QPDFObjectHandle;

constexpr double kPageWidthPoints = 576;   // 8 inches
constexpr double kPageHeightPoints = 756;  // 10.5 inches

// Thrown out of the writer's pipeline when the sink refuses bytes.
struct SinkFailed {};

// qpdf writes a document in hundreds of pieces, most of them a few bytes:
// they are gathered and handed on 64 KiB at a time (a file gets a few
// writes, not one a piece). Flush hands on the rest.
class SinkPipeline : public Pipeline {
 public:
  explicit SinkPipeline(const page::ByteSink& sink) : Pipeline("pelmora sink", nullptr), sink_(sink) {
    buffer_.reserve(kBufferBytes);
  }
  void write(unsigned char const* data, size_t size) override {
    if (buffer_.size() + size > kBufferBytes) Flush();
    if (size >= kBufferBytes) {
      Hand(data, size);
    } else {
      buffer_.insert(buffer_.end(), data, data + size);
    }
  }
  void finish() override {}
  void Flush() {
    if (!buffer_.empty()) Hand(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  static constexpr size_t kBufferBytes = 64 * 1024;
  void Hand(const uint8_t* data, size_t size) {
    if (size && !sink_(data, size)) throw SinkFailed{};
  }
  const page::ByteSink& sink_;
  std::vector<uint8_t> buffer_;
};

// Hands qpdf a page's compressed image without copying it.
class ImageData : public QH::StreamDataProvider {
 public:
  explicit ImageData(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override {
    pipeline->write(bytes_.data(), bytes_.size());
    pipeline->finish();
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string XmpPacket(const std::string& title, const std::string& creator) {
  std::string x =
      "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\"\n"
      "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
      "    xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
      "   <dc:format>application/pdf</dc:format>\n";
  if (!title.empty())
    x += "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscaped(title) +
         "</rdf:li></rdf:Alt></dc:title>\n";
  x += "   <xmp:CreatorTool>" + XmlEscaped(creator) + "</xmp:CreatorTool>\n";
  x += "   <pdf:Producer>" + XmlEscaped(creator) + "</pdf:Producer>\n";
  x +=
      "   <pdfaid:part>2</pdfaid:part>\n"
      "   <pdfaid:conformance>U</pdfaid:conformance>\n"
      "  </rdf:Description>\n"
      " </rdf:RDF>\n"
      "</x:xmpmeta>\n"
      "<?xpacket end=\"r\"?>";
  return x;
}

QH ImageColourSpace(bool eightBit) {
  std::string lookup;
  if (eightBit) {
    for (uint32_t i = 0; i < page::kColourColours; ++i) {
      lookup += static_cast<char>(page::kColorPalette[i].red);
      lookup += static_cast<char>(page::kColorPalette[i].green);
      lookup += static_cast<char>(page::kColorPalette[i].blue);
    }
  } else {
    for (uint32_t i = 0; i < page::kGreyColours; ++i) lookup += static_cast<char>(page::kGreyPalette[i].red);
  }
  const int highest = static_cast<int>(eightBit ? page::kColourColours : page::kGreyColours) - 1;
  return QH::newArray({QH::newName("/Indexed"), QH::newName(eightBit ? "/DeviceRGB" : "/DeviceGray"),
                       QH::newInteger(highest), QH::newString(lookup)});
}

QH Outline(QPDF& pdf, const std::vector<PdfPageImage>& pages, const std::vector<QH>& pageObjects) {
  QH outlines = pdf.makeIndirectObject(QH::newDictionary());
  outlines.replaceKey("/Type", QH::newName("/Outlines"));
  std::vector<QH> items;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].bookmark.empty()) continue;
    QH item = pdf.makeIndirectObject(QH::newDictionary());
    item.replaceKey("/Title", QH::newUnicodeString(pages[i].bookmark));
    item.replaceKey("/Parent", outlines);
    item.replaceKey("/Dest", QH::newArray({pageObjects[i], QH::newName("/Fit")}));
    if (!items.empty()) {
      item.replaceKey("/Prev", items.back());
      items.back().replaceKey("/Next", item);
    }
    items.push_back(item);
  }
  if (items.empty()) return QH::newNull();
  outlines.replaceKey("/First", items.front());
  outlines.replaceKey("/Last", items.back());
  outlines.replaceKey("/Count", QH::newInteger(static_cast<long long>(items.size())));
  return outlines;
}

// The content stream that draws the page image: 8 x 10.5 inches, in the
// middle of the sheet at offsets from its left and top edges in whole pixels
// at 300 dpi, so that a 300 dpi rendering of any sheet holds the page's own
// pixels. The image ends
// 1/1000 point short of its right and top edges and starts 1/1000 point
// above its bottom edge: a renderer that rounds an image's far edges up to
// the next pixel (poppler does) would otherwise draw it one pixel wider and
// taller and resample the whole page. 1/1000 point is 1/240 of a pixel.
struct Offsets {
  double left, bottom;
};
Offsets PageOffsets(const SheetSize& sheet) {
  constexpr double kPointsPerPixel = 72.0 / kDotsPerInch;
  const double left = std::round((sheet.width - kPageWidthPoints) / 2 / kPointsPerPixel) * kPointsPerPixel;
  // Counted from the top, where a rendering starts its rows.
  const double top = std::round((sheet.height - kPageHeightPoints) / 2 / kPointsPerPixel) * kPointsPerPixel;
  return {left, sheet.height - kPageHeightPoints - top};
}

std::string ImagePlacement(const SheetSize& sheet) {
  constexpr double kHair = 0.001;
  const Offsets at = PageOffsets(sheet);
  return "q\n" + PdfNumber(kPageWidthPoints - kHair) + " 0 0 " + PdfNumber(kPageHeightPoints - 2 * kHair) + " " +
         PdfNumber(at.left) + " " + PdfNumber(at.bottom + kHair) + " cm\n/Im0 Do\nQ\n";
}

// The text layer moved from the page's frame to where the image lies on the sheet.
std::string TextPlacement(const SheetSize& sheet, const std::string& layer) {
  if (layer.empty()) return {};
  const Offsets at = PageOffsets(sheet);
  return "q\n1 0 0 1 " + PdfNumber(at.left) + " " + PdfNumber(at.bottom) + " cm\n" + layer + "Q\n";
}

}  // namespace

SheetSize PaperSize(Paper paper) {
  switch (paper) {
    case Paper::Letter: return {612, 792};
    case Paper::A4: return {595.28, 841.89};
    case Paper::Page: break;
  }
  return {kPageWidthPoints, kPageHeightPoints};
}

Status MakePdfPageImage(const uint8_t* raster, bool eightBit, std::string bookmark, PdfPageImage& image) {
  const size_t rowBytes = eightBit ? kColourRowBytes : kGreyRowBytes;
  // The rows top-down (the raster's last row first), each behind its PNG
  // filter byte, as the image's predictor undoes them. They are filtered and
  // compressed a strip at a time on this thread, so the filtered page is
  // never held whole, and only one compressor is made beside the page.
  image.eightBit = eightBit;
  image.bookmark = std::move(bookmark);
  image.flate.clear();
  try {
    return page::CompressPngRows(raster + static_cast<size_t>(kPageHeight - 1) * rowBytes,
                                 -static_cast<ptrdiff_t>(rowBytes), kPageHeight, rowBytes, 1,
                                 [&image](const uint8_t* data, size_t size) {
                                   image.flate.insert(image.flate.end(), data, data + size);
                                   return true;
                                 });
  } catch (const std::bad_alloc&) {
    image.flate.clear();
    return Status::Error("out of memory");
  }
}

void SetPdfPageText(const PageText& text, PdfPageImage& image) {
  image.textLayer = TextLayerOperators(text);
}

Status WritePdfDocument(const std::vector<PdfPageImage>& pages, const PdfDocumentInfo& info,
                        const page::ByteSink& sink) {
  if (pages.empty()) return Status::Error("a PDF document needs at least one page");
  const std::string creator = std::string(kProgramName) + " " + kProgramVersion;
  try {
    QPDF pdf;
    pdf.emptyPDF();
    const SheetSize sheet = PaperSize(info.paper);
    const std::string placement = ImagePlacement(sheet);
    QPDFPageDocumentHelper pageHelper(pdf);
    std::vector<QH> pageObjects;
    QH textFont;  // made once, for the pages that have text
    for (const PdfPageImage& p : pages) {
      QH image = pdf.newStream();
      QH predictor = QH::newDictionary();
      predictor.replaceKey("/Predictor", QH::newInteger(15));  // PNG filters, chosen row by row
      predictor.replaceKey("/Colors", QH::newInteger(1));
      predictor.replaceKey("/BitsPerComponent", QH::newInteger(p.eightBit ? 8 : 4));
      predictor.replaceKey("/Columns", QH::newInteger(kPageWidth));
      image.replaceStreamData(std::make_shared<ImageData>(p.flate), QH::newName("/FlateDecode"), predictor);
      QH dict = image.getDict();
      dict.replaceKey("/Type", QH::newName("/XObject"));
      dict.replaceKey("/Subtype", QH::newName("/Image"));
      dict.replaceKey("/Width", QH::newInteger(kPageWidth));
      dict.replaceKey("/Height", QH::newInteger(kPageHeight));
      dict.replaceKey("/ColorSpace", ImageColourSpace(p.eightBit));
      dict.replaceKey("/BitsPerComponent", QH::newInteger(p.eightBit ? 8 : 4));

      QH resources = QH::newDictionary();
      resources.replaceKey("/XObject", QH::newDictionary({{"/Im0", image}}));
      if (!p.textLayer.empty()) {
        if (!textFont.isInitialized()) textFont = MakeTextFont(pdf);
        resources.replaceKey("/Font", QH::newDictionary({{"/T0", textFont}}));
      }
      QH pageObject = pdf.makeIndirectObject(QH::newDictionary());
      pageObject.replaceKey("/Type", QH::newName("/Page"));
      pageObject.replaceKey("/MediaBox", QH::newArray(QH::Rectangle(0, 0, sheet.width, sheet.height)));
      pageObject.replaceKey("/Resources", resources);
      pageObject.replaceKey("/Contents", pdf.newStream(placement + TextPlacement(sheet, p.textLayer)));
      pageHelper.addPage(QPDFPageObjectHelper(pageObject), false);
      pageObjects.push_back(pageObject);
    }

    QH root = pdf.getRoot();
    QH outlines = Outline(pdf, pages, pageObjects);
    if (!outlines.isNull()) {
      root.replaceKey("/Outlines", outlines);
      if (pages.size() > 1) root.replaceKey("/PageMode", QH::newName("/UseOutlines"));
    }
    QH metadata = pdf.newStream(XmpPacket(info.title, creator));
    metadata.getDict().replaceKey("/Type", QH::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QH::newName("/XML"));
    root.replaceKey("/Metadata", metadata);

    QH profile = pdf.newStream(std::string(reinterpret_cast<const char*>(kSrgbProfile), kSrgbProfile_SIZE));
    profile.getDict().replaceKey("/N", QH::newInteger(3));
    QH intent = QH::newDictionary();
    intent.replaceKey("/Type", QH::newName("/OutputIntent"));
    intent.replaceKey("/S", QH::newName("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QH::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/Info", QH::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/DestOutputProfile", profile);
    root.replaceKey("/OutputIntents", QH::newArray({intent}));

    QH documentInfo = pdf.makeIndirectObject(QH::newDictionary());
    if (!info.title.empty()) documentInfo.replaceKey("/Title", QH::newUnicodeString(info.title));
    documentInfo.replaceKey("/Creator", QH::newUnicodeString(creator));
    documentInfo.replaceKey("/Producer", QH::newUnicodeString(creator));
    pdf.getTrailer().replaceKey("/Info", documentInfo);

    SinkPipeline out(sink);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&out);
    writer.setDeterministicID(true);
    writer.setDecodeLevel(qpdf_dl_none);  // the images stay as compressed here
    writer.setMinimumPDFVersion("1.7");
    writer.write();
    out.Flush();
  } catch (const SinkFailed&) {
    return Status::Error("write failed");
  } catch (const std::bad_alloc&) {
    return Status::Error("out of memory");
  } catch (const std::exception& e) {
    return Status::Error(std::string("cannot make the PDF document: ") + e.what());
  }
  return Status::Ok();
}

Status WritePdf(const std::vector<PdfPage>& pages, Paper paper, const page::ByteSink& sink) {
  std::vector<PdfPageImage> images(pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    if (Status s = MakePdfPageImage(pages[i].raster, pages[i].eightBit, pages[i].bookmark, images[i]); !s.ok())
      return s;
    if (pages[i].text) SetPdfPageText(*pages[i].text, images[i]);
  }
  PdfDocumentInfo info;
  info.paper = paper;
  if (!pages.empty()) info.title = pages[0].title;
  return WritePdfDocument(images, info, sink);
}

}  // namespace pelmora::exchange
