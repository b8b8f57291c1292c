// SPDX-License-Identifier: Apache-2.0
#include "exchange/dicom/dicom_object.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <sys/mman.h>
#include <unistd.h>

#include <memory>

#include "exchange/derived_uid.h"
#include "exchange/dicom/dicom_texts.h"
#include "exchange/dicom/rle_segment.h"
#include "exchange/report_info.h"
#include "page/page_files.h"

namespace pelmora::exchange {

namespace {

// 25.4 mm / 300, in the 16 characters a decimal string may have.
constexpr char kPixelSpacing300Dpi[] = "0.08466666666667\\0.08466666666667";

Status Failed(const char* what, const OFCondition& condition) {
  return Status::Error(std::string(what) + ": " + condition.text());
}

// Collects the attribute puts; the first failure is kept.
class Writer {
 public:
  explicit Writer(DcmDataset* d) : d_(d) {}
  void Text(const DcmTagKey& tag, const std::string& value) {
    if (ok()) Keep(d_->putAndInsertString(tag, value.c_str()), tag);
  }
  void U16(const DcmTagKey& tag, Uint16 value) {
    if (ok()) Keep(d_->putAndInsertUint16(tag, value), tag);
  }
  void U16s(const DcmTagKey& tag, const Uint16* values, unsigned long count) {
    if (ok()) Keep(d_->putAndInsertUint16Array(tag, values, count), tag);
  }
  void U32(const DcmTagKey& tag, Uint32 value) {
    if (ok()) Keep(d_->putAndInsertUint32(tag, value), tag);
  }
  void Bytes(const DcmTagKey& tag, const uint8_t* values, unsigned long count) {
    if (ok()) Keep(d_->putAndInsertUint8Array(tag, values, count), tag);
  }
  // Writes the sequence with no items: the attribute is present, but says that nothing is known.
  void EmptySequence(const DcmTagKey& tag) {
    if (ok()) Keep(d_->insertEmptyElement(tag), tag);
  }
  bool ok() const { return status_.ok(); }
  DcmDataset* dataset() { return d_; }
  const Status& status() const { return status_; }

 private:
  // Each put asks ok() before it comes here, so a stored failure is not overwritten by a later one
  // and the message names the first tag that failed.
  void Keep(const OFCondition& c, const DcmTagKey& tag) {
    if (c.bad()) status_ = Status::Error("cannot set " + std::string(tag.toString().c_str()) + ": " + c.text());
  }
  // Not owned: it belongs to the DcmFileFormat, which has to outlive the Writer.
  DcmDataset* d_;
  Status status_;
};

// The whole file: meta header and dataset in the transfer syntax, streamed
// to sink a buffer at a time.
Status WriteFile(DcmFileFormat& format, E_TransferSyntax syntax, const ByteSink& sink) {
  std::vector<uint8_t> buffer(1 << 20);
  DcmOutputBufferStream stream(buffer.data(), static_cast<offile_off_t>(buffer.size()));
  format.transferInit();
  OFCondition condition = EC_StreamNotifyClient;
  bool kept = true;
  while (condition == EC_StreamNotifyClient && kept) {
    condition = format.write(stream, syntax, EET_ExplicitLength, nullptr, EGL_recalcGL, EPD_noChange, 0, 0, 0,
                             EWM_createNewMeta);
    if (condition.good()) stream.flush();
    void* data = nullptr;
    offile_off_t length = 0;
    stream.flushBuffer(data, length);
    if (length > 0) kept = sink(static_cast<const uint8_t*>(data), static_cast<size_t>(length));
  }
  format.transferEnd();
  if (!kept) return Status::Error(StatusKind::kIoError, "write failed");
  if (condition.bad()) return Failed("cannot write the DICOM file", condition);
  return Status::Ok();
}

// How the page's pixels are stored.
enum class PixelForm { kGrey, kPalette, kRgb };

// The RGB samples of each colour index: its colour's red, green and blue
// planes. Indices past the table cannot come from the renderer; they are black.
struct SampleMaps {
  uint8_t plane[3][256] = {};
};

SampleMaps RgbMaps() {
  SampleMaps m;
  for (uint32_t i = 0; i < page::kColourColours; ++i) {
    m.plane[0][i] = page::kColorPalette[i].red;
    m.plane[1][i] = page::kColorPalette[i].green;
    m.plane[2][i] = page::kColorPalette[i].blue;
  }
  return m;
}

// The runs of page row `row` (0 at the top): of grey values, or of colour
// indices (stored as they are for PALETTE COLOR, mapped to samples for RGB).
void RowRuns(const std::vector<uint8_t>& raster, PixelForm form, int row, std::vector<SampleRun>& runs) {
  const size_t sourceRow = static_cast<size_t>(kPageHeight - 1 - row);
  if (form == PixelForm::kGrey) {
    const uint8_t* in = raster.data() + sourceRow * kGreyRowBytes;
    uint8_t grey[kPageWidth];
    for (int x = 0; x < kPageWidth; x += 2) {
      grey[x] = page::kGreyPalette[in[x / 2] >> 4].red;
      grey[x + 1] = page::kGreyPalette[in[x / 2] & 15].red;
    }
    FindRuns(grey, kPageWidth, runs);
    return;
  }
  FindRuns(raster.data() + sourceRow * kColourRowBytes, kPageWidth, runs);
}

// Hands the memory of raster[from, end) back to the system, page by page,
// while the vector keeps it: those bytes are never read again. (Linux: what
// is given back reads as zeros and counts no longer as resident.)
void ReleaseTail(std::vector<uint8_t>& raster, size_t from) {
#if defined(__linux__)
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(raster.data()) + from + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(raster.data()) + raster.size()) / page * page;
  if (begin < end) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
  (void)raster;
  (void)from;
#endif
}

// The page as one RLE Lossless frame, made straight from the raster a row at
// a time: the page's pixels (22 MB as RGB) are never held uncompressed. Each
// sample plane is one segment with every row coded on its own, behind the
// 64-byte segment table, exactly as DCMTK's RLE codec codes the uncompressed
// pixels (an empty offset table item, then the frame as one fragment). Each
// row's runs of equal indices are found once and coded in every plane (see
// rle_segment.h); the raster rows already coded are handed back as the
// segments grow (the raster is bottom-up: the rows go from its end towards
// its start) and the raster is let go before the frame is put together,
// unless the caller keeps it for the next page.
Status PutRlePixels(Writer& w, std::vector<uint8_t>& raster, PixelForm form, bool keep) {
  const int planes = form == PixelForm::kRgb ? 3 : 1;
  const size_t rowBytes = form == PixelForm::kGrey ? kGreyRowBytes : kColourRowBytes;
  static const SampleMaps rgb = RgbMaps();
  RleSegment segments[3];
  std::vector<SampleRun> runs;
  runs.reserve(kPageWidth);
  for (int r = 0; r < kPageHeight; ++r) {
    RowRuns(raster, form, r, runs);
    for (int plane = 0; plane < planes; ++plane)
      segments[plane].AddRow(runs.data(), runs.size(), form == PixelForm::kRgb ? rgb.plane[plane] : nullptr);
    if (r % 64 == 63 && !keep) ReleaseTail(raster, static_cast<size_t>(kPageHeight - 1 - r) * rowBytes);
  }
  if (!keep) std::vector<uint8_t>().swap(raster);
  Uint32 table[16] = {};
  table[0] = static_cast<Uint32>(planes);
  Uint32 frameBytes = sizeof table;
  for (int k = 0; k < planes; ++k) {
    table[k + 1] = frameBytes;
    frameBytes += static_cast<Uint32>(segments[k].size());
  }
  auto sequence = std::make_unique<DcmPixelSequence>(DCM_PixelSequenceTag);
  auto offsets = std::make_unique<DcmPixelItem>(DCM_PixelItemTag);
  DcmPixelItem* offsetTable = offsets.get();
  OFCondition c = sequence->insert(offsets.release());
  auto fragment = std::make_unique<DcmPixelItem>(DCM_PixelItemTag);
  Uint8* bytes = nullptr;
  if (c.good()) c = fragment->createUint8Array(frameBytes, bytes);
  if (c.good()) {
    for (int k = 0; k < 16; ++k) {
      for (int b = 0; b < 4; ++b) bytes[4 * k + b] = static_cast<Uint8>(table[k] >> (8 * b));  // little-endian
    }
    for (int k = 0; k < planes; ++k) {
      segments[k].CopyTo(bytes + table[k + 1]);
      segments[k] = RleSegment();
    }
    c = sequence->insert(fragment.release());
  }
  if (c.good()) {
    DcmOffsetList frames;
    frames.push_back(frameBytes + 8);  // the fragment with its item header; frameBytes is even
    c = offsetTable->createOffsetTable(frames);
  }
  if (c.bad()) return Failed("cannot set the pixel data", c);
  auto pixels = std::make_unique<DcmPixelData>(DCM_PixelData);
  pixels->putOriginalRepresentation(EXS_RLELossless, nullptr, sequence.release());
  c = w.dataset()->insert(pixels.release(), true);
  if (c.bad()) return Failed("cannot set the pixel data", c);
  return Status::Ok();
}

void PutPalette(Writer& w) {
  // Number of entries, first pixel value mapped, and bits per entry. Pixel value 0 therefore takes
  // the first colour, and the data arrays below must hold exactly as many entries as stated.
  const Uint16 descriptor[3] = {page::kColourColours, 0, 16};
  Uint16 red[page::kColourColours], green[page::kColourColours], blue[page::kColourColours];
  for (uint32_t i = 0; i < page::kColourColours; ++i) {
    // Times 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 128 becomes 32896
    // (0x8080). A shift by 8 would leave white at 65280, short of full brightness.
    red[i] = static_cast<Uint16>(page::kColorPalette[i].red * 257);
    green[i] = static_cast<Uint16>(page::kColorPalette[i].green * 257);
    blue[i] = static_cast<Uint16>(page::kColorPalette[i].blue * 257);
  }
  w.U16s(DCM_RedPaletteColorLookupTableDescriptor, descriptor, 3);
  w.U16s(DCM_GreenPaletteColorLookupTableDescriptor, descriptor, 3);
  w.U16s(DCM_BluePaletteColorLookupTableDescriptor, descriptor, 3);
  w.U16s(DCM_RedPaletteColorLookupTableData, red, page::kColourColours);
  w.U16s(DCM_GreenPaletteColorLookupTableData, green, page::kColourColours);
  w.U16s(DCM_BluePaletteColorLookupTableData, blue, page::kColourColours);
}

// The page as Secondary Capture pixels: 2400 x 3150, 8 bits stored a sample.
// The raster is let go once its pixels are coded, unless kept.
Status PutPageImage(Writer& w, std::vector<uint8_t>& raster, PixelForm form, bool keep) {
  static const char* const kPhotometric[] = {"MONOCHROME2", "PALETTE COLOR", "RGB"};
  const Uint16 samples = form == PixelForm::kRgb ? 3 : 1;
  w.Text(DCM_NominalScannedPixelSpacing, kPixelSpacing300Dpi);
  w.Text(DCM_Laterality, "");  // an exam of either or both sides
  w.Text(DCM_PatientOrientation, "");
  w.U16(DCM_SamplesPerPixel, samples);
  w.Text(DCM_PhotometricInterpretation, kPhotometric[static_cast<int>(form)]);
  if (form == PixelForm::kRgb) w.U16(DCM_PlanarConfiguration, 0);
  w.U16(DCM_Rows, kPageHeight);
  w.U16(DCM_Columns, kPageWidth);
  w.U16(DCM_BitsAllocated, 8);
  w.U16(DCM_BitsStored, 8);
  w.U16(DCM_HighBit, 7);
  w.U16(DCM_PixelRepresentation, 0);
  w.Text(DCM_LossyImageCompression, "00");
  if (form == PixelForm::kPalette) PutPalette(w);
  if (!w.ok()) return w.status();
  return PutRlePixels(w, raster, form, keep);
}

// The page's PDF document (its own sheet size) as the encapsulated document.
Status PutPdfDocument(Writer& w, const std::vector<uint8_t>& report, const DataFolders& folders,
                      const std::vector<uint8_t>& raster, bool eightBit, const ReportInfo& info,
                      const DicomIdentity& id, PageDocumentWriter writePdf) {
  const std::string title = DocumentTitle(info);
  std::vector<uint8_t> pdf;
  if (Status s = writePdf(report, folders, raster, eightBit, title, pdf); !s.ok()) return s;
  w.Text(DCM_ContentDate, id.studyDate);
  w.Text(DCM_ContentTime, id.studyTime);
  w.Text(DCM_AcquisitionDateTime, id.studyDate + id.studyTime);
  w.Text(DCM_DocumentTitle, DicomText(title));
  w.EmptySequence(DCM_ConceptNameCodeSequence);
  w.Text(DCM_MIMETypeOfEncapsulatedDocument, "application/pdf");
  w.U32(DCM_EncapsulatedDocumentLength, static_cast<Uint32>(pdf.size()));
  w.Bytes(DCM_EncapsulatedDocument, pdf.data(), static_cast<unsigned long>(pdf.size()));
  return Status::Ok();
}

// The purpose goes in first, so a study and a series made from the same fields get different UIDs.
// A null kind leaves the kind out, which puts the image and the PDF of an exam in one study. The
// report's bytes join in only when ID and date are both empty; a report with just one of them
// still shares its study with others that have the same values.
std::string DerivedUid(const char* purpose, const ReportInfo& info, const std::vector<uint8_t>& report,
                       const char* kind) {
  FieldHasher h;
  h.Add(purpose).Add(info.patientId).Add(info.examDate);
  if (kind) h.Add(kind);
  // Without ID and date nothing ties reports together: each is a study of its own.
  if (info.patientId.empty() && info.examDate.empty()) h.Add(report.data(), report.size());
  return UidFromDigest(h.Finish());
}

}  // namespace

Status MakeDicomFileWith(const std::vector<uint8_t>& report, const DicomOptions& options, std::vector<uint8_t>& file,
                         DicomIdentity* identity, PageDocumentWriter writePdf, PageRaster* kept) {
  file.clear();
  const Status made = WriteDicomFile(report, options, identity, writePdf, [&file](const uint8_t* data, size_t size) {
    file.insert(file.end(), data, data + size);
    return true;
  }, kept);
  if (!made.ok()) file.clear();
  return made;
}

Status WriteDicomFile(const std::vector<uint8_t>& report, const DicomOptions& options, DicomIdentity* identity,
                      PageDocumentWriter writePdf, const ByteSink& sink, PageRaster* kept) {
  if (Status s = CheckDicomOptions(options); !s.ok()) return s;
  if (options.kind == DicomKind::Pdf && !writePdf)
    return Status::Error("this build of the program writes DICOM images only");
  ReportInfo info;
  if (Status s = ReadReportInfo(report, info); !s.ok()) return s;
  std::vector<uint8_t> raster;
  // A kept raster is rendered into and given back whatever the outcome.
  struct GiveBack {
    std::vector<uint8_t>& raster;
    PageRaster* kept;
    ~GiveBack() {
      if (kept) kept->pixels.swap(raster);
    }
  } giveBack{raster, kept};
  if (kept) raster.swap(kept->pixels);
  const bool eightBit = !options.grey;
  if (Status s = RenderReport(report, eightBit, options.folders, raster); !s.ok()) return s;

  DicomIdentity id;
  const bool image = options.kind == DicomKind::Image;
  const char* kindName = image ? "image" : "pdf";
  id.sopClassUid = image ? UID_SecondaryCaptureImageStorage : UID_EncapsulatedPDFStorage;
  FieldHasher h;
  h.Add("sop instance").Add(report.data(), report.size()).Add(kindName).Add(options.grey ? "grey" : "colour");
  h.Add(options.accession).Add(options.institution).Add(options.studyDescription);
  const bool rgb = image && eightBit && options.colour == DicomColour::Rgb;
  if (rgb) h.Add("rgb");
  id.sopInstanceUid = UidFromDigest(h.Finish());
  id.studyInstanceUid = DerivedUid("study", info, report, nullptr);
  id.seriesInstanceUid = DerivedUid("series", info, report, kindName);
  id.patientName = DicomPersonName(info.patientName);
  id.patientId = DicomSingleValue(info.patientId);
  if (info.examDate.empty())
    id.warnings.push_back("no exam date: Study Date and Study Time left empty");
  else if (!ParseExamDate(info.examDate, id.studyDate, id.studyTime))
    id.warnings.push_back("exam date \"" + info.examDate +
                          "\" is not a month/day/year date with a 12-hour time: Study Date and Study Time left empty");

  DcmFileFormat format;
  DcmDataset* d = format.getDataset();
  Writer w(d);
  w.Text(DCM_SpecificCharacterSet, "ISO_IR 192");
  if (image) w.Text(DCM_ImageType, "DERIVED\\SECONDARY");
  w.Text(DCM_SOPClassUID, id.sopClassUid);
  w.Text(DCM_SOPInstanceUID, id.sopInstanceUid);
  w.Text(DCM_StudyDate, id.studyDate);
  w.Text(DCM_StudyTime, id.studyTime);
  w.Text(DCM_AccessionNumber, options.accession);
  w.Text(DCM_Modality, image ? "OT" : "DOC");
  w.Text(DCM_ConversionType, "WSD");
  w.Text(DCM_Manufacturer, "");
  if (!options.institution.empty()) w.Text(DCM_InstitutionName, options.institution);
  w.Text(DCM_ReferringPhysicianName, "");
  if (!options.studyDescription.empty()) w.Text(DCM_StudyDescription, options.studyDescription);
  w.Text(DCM_PatientName, id.patientName);
  w.Text(DCM_PatientID, id.patientId);
  w.Text(DCM_PatientBirthDate, "");
  w.Text(DCM_PatientSex, "");
  w.Text(DCM_SecondaryCaptureDeviceManufacturerModelName, kProgramName);
  w.Text(DCM_SecondaryCaptureDeviceSoftwareVersions, kProgramVersion);
  w.Text(DCM_StudyInstanceUID, id.studyInstanceUid);
  w.Text(DCM_SeriesInstanceUID, id.seriesInstanceUid);
  w.Text(DCM_StudyID, "");
  w.Text(DCM_SeriesNumber, image ? "1" : "2");  // the two kinds are two series of the study
  w.Text(DCM_InstanceNumber, "1");
  w.Text(DCM_BurnedInAnnotation, "YES");
  if (image) {
    const PixelForm form = !eightBit ? PixelForm::kGrey : rgb ? PixelForm::kRgb : PixelForm::kPalette;
    if (Status s = PutPageImage(w, raster, form, kept != nullptr); !s.ok()) return s;
  } else {
    if (Status s = PutPdfDocument(w, report, options.folders, raster, eightBit, info, id, writePdf); !s.ok())
      return s;
  }
  // Let go of the page before the file is written (assigning {} would keep its memory).
  if (!kept) std::vector<uint8_t>().swap(raster);
  if (!w.ok()) return w.status();
  E_TransferSyntax syntax = EXS_LittleEndianExplicit;
  if (image) {
    syntax = EXS_RLELossless;  // the pixels are RLE Lossless already
    if (!d->canWriteXfer(syntax)) return Failed("cannot compress the page", EC_CannotChangeRepresentation);
  }
  if (identity) *identity = std::move(id);
  if (Status s = WriteFile(format, syntax, sink); !s.ok()) return s;
  return Status::Ok();
}

}  // namespace pelmora::exchange
