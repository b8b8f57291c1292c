// SPDX-License-Identifier: Apache-2.0
// PDF documents of report pages. Each page is the page raster as one
// lossless image at 300 pixels per inch: indexed with the page's 40 colours
// (8 bits a pixel) or its 16 greys (4 bits a pixel), Flate-compressed with
// PNG row prediction.
// A page may carry the page's text as an invisible text layer (text render
// mode 3) lying over the drawn letters, so that the document's words can be
// found, selected and copied; it changes no pixel.
// The document declares PDF/A-2u (every character of the text layer maps to
// Unicode): XMP metadata that repeats the document information, an sRGB
// output intent, no clock (no dates), and a document ID derived from the
// content, so the same pages give the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "exchange/pdf/paper.h"
#include "page/page_files.h"
#include "pelmora/render.h"

namespace pelmora::exchange {


// A page raster made ready for a document: the image data compressed. Made
// apart from the document so that several pages can be made at once on
// several threads; it holds no pointer into the raster.
struct PdfPageImage {
  bool eightBit = true;
  std::vector<uint8_t> flate;  // zlib stream of the rows top-down, each behind its PNG filter byte
  std::string bookmark;        // outline entry of the page; empty: none
  // The text layer (SetPdfPageText): content operators in the page's own
  // frame. Empty: no text layer.
  std::string textLayer;
};

// raster is the renderer's page (bottom-up rows, kColourRasterBytes or
// kGreyRasterBytes as eightBit says).
Status MakePdfPageImage(const uint8_t* raster, bool eightBit, std::string bookmark, PdfPageImage& image);
// Gives the page the text layer of text, the page's text of the report
// whose raster made it.
void SetPdfPageText(const PageText& text, PdfPageImage& image);

struct PdfDocumentInfo {
  Paper paper = Paper::Page;
  std::string title;  // UTF-8; the Title of the document information and of the XMP metadata
};

// The document of the pages in their order, with an outline entry for each
// page that has a bookmark (the outline opens with the document when there
// are several pages). At least one page.
Status WritePdfDocument(const std::vector<PdfPageImage>& pages, const PdfDocumentInfo& info,
                        const page::ByteSink& sink);

// One call for pages at hand: each raster made into a page image, the
// document titled with the first page's title.
struct PdfPage {
  const uint8_t* raster = nullptr;
  bool eightBit = true;
  std::string title;     // the document title when this page comes first
  std::string bookmark;  // outline entry; empty: none
  const PageText* text = nullptr;  // the page's text for its text layer; null: none
};
Status WritePdf(const std::vector<PdfPage>& pages, Paper paper, const page::ByteSink& sink);

// The sheet's size in points.
struct SheetSize {
  double width, height;
};
SheetSize PaperSize(Paper paper);

}  // namespace pelmora::exchange
