// SPDX-License-Identifier: Apache-2.0
// A report as a DICOM object: the page as a Secondary Capture image, or the
// page's PDF document encapsulated, written as a whole DICOM file, meta header included, in memory.
//
// Nothing in the object comes from a clock or chance: every UID is derived
// from content, so the same report and options give the same bytes, and the
// reports of one exam (same patient ID and exam date) share a study.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_sink.h"
#include "base/status.h"
#include "pelmora/render.h"

namespace pelmora::exchange {

enum class DicomKind {
  Image,  // Secondary Capture Image Storage, RLE Lossless
  Pdf,    // Encapsulated PDF Storage of the page's PDF document
};

// How a colour page's pixels are written.
enum class DicomColour {
  Rgb,      // RGB, 3 samples a pixel: shown by every reader; RLE keeps it small
  Palette,  // PALETTE COLOR: the page's colour indices and its 40-colour table
};

struct DicomOptions {
  DicomKind kind = DicomKind::Image;
  bool grey = false;  // the Black&White page instead of the colour page
  DicomColour colour = DicomColour::Rgb;  // the colour page's pixels; part of what makes the object
  // Attributes the head record does not hold; empty ones are left empty.
  std::string accession;         // Accession Number, up to 16 characters
  std::string institution;       // Institution Name, up to 64 characters
  std::string studyDescription;  // Study Description, up to 64 characters
  DataFolders folders;           // fonts and pictures for the render; empty: the built-in
                                 // copies only (pelmora-render passes DefaultDataFolders())
};

// Whether the texts of options fit their attributes (length, no backslash
// or control characters, valid UTF-8); the reason names the option.
Status CheckDicomOptions(const DicomOptions& options);

// What identifies the object made, for journals and messages.
struct DicomIdentity {
  std::string sopClassUid, sopInstanceUid, studyInstanceUid, seriesInstanceUid;
  std::string patientName;          // as written: "LAST^FIRST^M" or the text as it stands
  std::string patientId;
  std::string studyDate, studyTime;  // "YYYYMMDD", "HHMMSS"; empty when the exam date cannot be read
  std::vector<std::string> warnings;  // e.g. an exam date that cannot be read (no file name)
};

// The page raster that a thread making one object after another keeps from
// one to the next: each page is rendered into it, so that its 7.5 MB are
// neither taken from the system nor given back for every page (touching that
// much fresh memory costs more than coding the page). Without one, each
// object's raster is handed back as it is coded, for a low peak.
struct PageRaster {
  std::vector<uint8_t> pixels;
};

// Renders the report (its bytes as page::ReadReport gives them) and makes
// the DICOM file: Secondary Capture with the colour page as RGB or as
// PALETTE COLOR (the page's 40 colours), or the grey page as MONOCHROME2
// (its 16 grey values), 2400 x 3150, RLE Lossless, 300 dpi as nominal scanned pixel
// spacing; or Encapsulated PDF with the page's PDF document at its true
// size. Patient's Name, Patient ID, Study Date and Study Time come from the
// head record, texts in UTF-8 (Specific Character Set ISO_IR 192), mapped
// to what their value representations take (see dicom_texts.h).
// UIDs: SOP Instance "2.25.<128 bits of SHA-256>" over the report's bytes,
// the kind and the options (a palette page keeps the UID it had before RGB
// was offered); Study from patient ID and exam date; Series from
// those and the kind (both from the report's bytes when ID and date are
// empty). identity may be null. On failure file is left empty. kept: the
// raster to render into, or null. (dicom_file.cpp, library pelmora_dicom.)
Status MakeDicomFile(const std::vector<uint8_t>& report, const DicomOptions& options,
                     std::vector<uint8_t>& file, DicomIdentity* identity, PageRaster* kept = nullptr);

// The page's PDF document (its own sheet size, the title given, the text
// layer of the report's page text) from the rendered raster, for the PDF kind.
using PageDocumentWriter = Status (*)(const std::vector<uint8_t>& report, const DataFolders& folders,
                                      const std::vector<uint8_t>& raster, bool eightBit, const std::string& title,
                                      std::vector<uint8_t>& pdf);
// MakeDicomFile with the PDF kind's document made by writePdf; without one
// (null) the PDF kind is refused. This is all of pelmora_dicom_core, which
// needs no PDF library: a program that writes DICOM images only maps none.
Status MakeDicomFileWith(const std::vector<uint8_t>& report, const DicomOptions& options,
                         std::vector<uint8_t>& file, DicomIdentity* identity, PageDocumentWriter writePdf,
                         PageRaster* kept = nullptr);
// MakeDicomFileWith handing the file to sink as it is written, a buffer at a
// time, instead of holding it whole. identity is set before the first byte.
// A failed write of sink ends it (kIoError "write failed").
Status WriteDicomFile(const std::vector<uint8_t>& report, const DicomOptions& options, DicomIdentity* identity,
                      PageDocumentWriter writePdf, const ByteSink& sink, PageRaster* kept = nullptr);
// The PDF kind's document as MakeDicomFile makes it (dicom_file.cpp).
Status PagePdfDocument(const std::vector<uint8_t>& report, const DataFolders& folders,
                       const std::vector<uint8_t>& raster, bool eightBit, const std::string& title,
                       std::vector<uint8_t>& pdf);

}  // namespace pelmora::exchange
