// What the builds of pelmora-render share for one report: the settings of
// the run, rendering into a worker's raster, and the document output, which
// the document builds write (documents.cpp: PDF and DICOM;
// documents_pdf.cpp: PDF only; documents_dicom.cpp: DICOM images only;
// documents_elsewhere.cpp in the page-image build, which starts one of them).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/status.h"
#include "cli/render/options.h"
#include "exchange/dicom/dicom_object.h"
#include "exchange/pdf/pdf_document.h"
#include "page/page_files.h"
#include "pelmora/render.h"

namespace pelmora::cli {

struct Settings {
  bool eightBit;
  Format format;
  bool fit;
  page::PageSize fitSize;
  DataFolders folders;
  int pageThreads;  // for the reduction and the compression of one page
  mode_t fileMode;
  exchange::DicomOptions dicom;
  exchange::Paper paper;
  bool merge;
};

// A page of a merged document, made by a worker, written in report order.
struct MergedPage {
  exchange::PdfPageImage image;
  std::string patientName;
};

// WriteAtomically (base/file_io.h) with the reason of a failure saying
// "cannot write <destination>: ...".
Status WriteFile(const std::string& destination, mode_t mode, const FileWriter& writer);
// Renders the report's bytes into raster (allocated on first use) and
// releases the bytes; refuses a destination that is the report itself.
Status RenderIntoRaster(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                        const Settings& s, std::vector<uint8_t>& raster);

// The page-image build hands a run with PDF or DICOM output, with the same
// arguments, to the document build beside it that maps the fewest libraries
// for it (PDF: the PDF build; DICOM images: the DICOM build; the DICOM PDF
// kind: the full build) and returns
// only when that cannot be started (status 1); a document build returns -1
// and carries on.
int HandOverDocuments(char** argv, const RenderOptions& options);
// One report to a DICOM file; the PDF kind's document is made by writePdf
// (null: the PDF kind is refused).
Status WriteDicom(const std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                  const Settings& s, std::vector<std::string>& warnings, exchange::PageDocumentWriter writePdf);
// One report to a PDF or DICOM file, or with merged its page of the merged
// document; bytes are the report's, already read.
Status RenderDocument(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                      const Settings& s, std::vector<uint8_t>& raster, std::vector<std::string>& warnings,
                      MergedPage* merged);
// One report to a PDF document, or with merged its page of the merged
// document (pdf_output.cpp).
Status RenderPdf(std::vector<uint8_t>& bytes, const std::string& report, const std::string& destination,
                 const Settings& s, std::vector<uint8_t>& raster, MergedPage* merged);
// The merged document, only when every page was made; the exit status.
int WriteMerged(const RenderOptions& options, const Settings& s, std::vector<MergedPage>& merged, size_t failures);

}  // namespace pelmora::cli
