// SPDX-License-Identifier: Apache-2.0
// MakeDicomFile with both kinds: the PDF kind's document made by the PDF
// library (qpdf), which only this file of the DICOM code needs.
#include "exchange/dicom/dicom_object.h"
#include "exchange/pdf/pdf_document.h"

namespace pelmora::exchange {

Status PagePdfDocument(const std::vector<uint8_t>& report, const DataFolders& folders,
                       const std::vector<uint8_t>& raster, bool eightBit, const std::string& title,
                       std::vector<uint8_t>& pdf) {
  PdfPageImage page;
  if (Status s = MakePdfPageImage(raster.data(), eightBit, title, page); !s.ok()) return s;
  PageText text;
  ReadPageText(text, report.data(), static_cast<uint32_t>(report.size()), folders);
  SetPdfPageText(text, page);
  return WritePdfDocument({page}, {Paper::Page, title}, [&](const uint8_t* data, size_t size) {
    pdf.insert(pdf.end(), data, data + size);
    return true;
  });
}

Status MakeDicomFile(const std::vector<uint8_t>& report, const DicomOptions& options, std::vector<uint8_t>& file,
                     DicomIdentity* identity, PageRaster* kept) {
  return MakeDicomFileWith(report, options, file, identity, &PagePdfDocument, kept);
}

}  // namespace pelmora::exchange
