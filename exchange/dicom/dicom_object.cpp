// SPDX-License-Identifier: Apache-2.0
#include "exchange/dicom/dicom_object.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <memory>
#include <mutex>

#include "exchange/derived_uid.h"
#include "exchange/pdf/pdf_document.h"
#include "exchange/dicom/dicom_texts.h"
#include "exchange/report_info.h"
#include "page/page_files.h"

namespace pelmora::exchange {

namespace {

// 25.4 mm / 300, in the 16 characters a decimal string may have.
constexpr char kPixelSpacing300Dpi[] = "0.08466666666667\\0.08466666666667";

void RegisterCodecs() {
  static std::once_flag once;
  std::call_once(once, [] { DcmRLEEncoderRegistration::registerCodecs(); });
}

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
  void EmptySequence(const DcmTagKey& tag) {
    if (ok()) Keep(d_->insertEmptyElement(tag), tag);
  }
  bool ok() const { return status_.ok(); }
  DcmDataset* dataset() { return d_; }
  const Status& status() const { return status_; }

 private:
  void Keep(const OFCondition& c, const DcmTagKey& tag) {
    if (c.bad()) status_ = Status::Error("cannot set " + std::string(tag.toString().c_str()) + ": " + c.text());
  }
  DcmDataset* d_;
  Status status_;
};

// The whole file: meta header and dataset in the transfer syntax, streamed
// into memory a buffer at a time.
Status WriteFile(DcmFileFormat& format, E_TransferSyntax syntax, std::vector<uint8_t>& file) {
  std::vector<uint8_t> buffer(1 << 20);
  DcmOutputBufferStream stream(buffer.data(), static_cast<offile_off_t>(buffer.size()));
  format.transferInit();
  OFCondition condition = EC_StreamNotifyClient;
  while (condition == EC_StreamNotifyClient) {
    condition = format.write(stream, syntax, EET_ExplicitLength, nullptr, EGL_recalcGL, EPD_noChange, 0, 0, 0,
                             EWM_createNewMeta);
    if (condition.good()) stream.flush();
    void* data = nullptr;
    offile_off_t length = 0;
    stream.flushBuffer(data, length);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    file.insert(file.end(), bytes, bytes + length);
  }
  format.transferEnd();
  if (condition.bad()) {
    file.clear();
    return Failed("cannot write the DICOM file", condition);
  }
  return Status::Ok();
}

// How the page's pixels are stored.
enum class PixelForm { kGrey, kPalette, kRgb };

// The page top-down as stored pixel values into pixels (2400 x 3150 values
// of 1 byte, or of 3 for RGB, colour by pixel): grey values, colour
// indices, or their colours.
void PagePixels(const std::vector<uint8_t>& raster, PixelForm form, uint8_t* pixels) {
  for (int row = 0; row < kPageHeight; ++row) {
    const size_t sourceRow = static_cast<size_t>(kPageHeight - 1 - row);
    if (form == PixelForm::kGrey) {
      uint8_t* out = pixels + static_cast<size_t>(row) * kPageWidth;
      const uint8_t* in = raster.data() + sourceRow * kGreyRowBytes;
      for (int x = 0; x < kPageWidth; x += 2) {
        out[x] = page::kGreyPalette[in[x / 2] >> 4].red;
        out[x + 1] = page::kGreyPalette[in[x / 2] & 15].red;
      }
      continue;
    }
    const uint8_t* in = raster.data() + sourceRow * kColourRowBytes;
    if (form == PixelForm::kPalette) {
      std::copy(in, in + kPageWidth, pixels + static_cast<size_t>(row) * kPageWidth);
      continue;
    }
    uint8_t* out = pixels + static_cast<size_t>(row) * kPageWidth * 3;
    for (int x = 0; x < kPageWidth; ++x) {
      // Indices past the table cannot come from the renderer; black keeps the write in bounds.
      const page::Rgb c = in[x] < page::kColourColours ? page::kColorPalette[in[x]] : page::Rgb{};
      out[3 * x] = c.red;
      out[3 * x + 1] = c.green;
      out[3 * x + 2] = c.blue;
    }
  }
}

void PutPalette(Writer& w) {
  const Uint16 descriptor[3] = {page::kColourColours, 0, 16};
  Uint16 red[page::kColourColours], green[page::kColourColours], blue[page::kColourColours];
  for (uint32_t i = 0; i < page::kColourColours; ++i) {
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
Status PutPageImage(Writer& w, const std::vector<uint8_t>& raster, PixelForm form) {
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
  // Filled in place: the element's own buffer, no copy of the page.
  auto element = std::make_unique<DcmPixelData>(DCM_PixelData);
  Uint8* pixels = nullptr;
  OFCondition c = element->createUint8Array(static_cast<Uint32>(kPageWidth) * kPageHeight * samples, pixels);
  if (c.good()) {
    PagePixels(raster, form, pixels);
    c = w.dataset()->insert(element.release(), true);
  }
  if (c.bad()) return Failed("cannot set the pixel data", c);
  return Status::Ok();
}

// The page's PDF document (its own sheet size) as the encapsulated document.
Status PutPdfDocument(Writer& w, const std::vector<uint8_t>& raster, bool eightBit, const PageText& text,
                      const ReportInfo& info, const DicomIdentity& id) {
  const std::string title = DocumentTitle(info);
  PdfPageImage page;
  if (Status s = MakePdfPageImage(raster.data(), eightBit, title, page); !s.ok()) return s;
  SetPdfPageText(text, page);
  std::vector<uint8_t> pdf;
  const Status written = WritePdfDocument({page}, {Paper::Page, title}, [&](const uint8_t* data, size_t size) {
    pdf.insert(pdf.end(), data, data + size);
    return true;
  });
  if (!written.ok()) return written;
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

Status MakeDicomFile(const std::vector<uint8_t>& report, const DicomOptions& options, std::vector<uint8_t>& file,
                     DicomIdentity* identity) {
  file.clear();
  if (Status s = CheckDicomOptions(options); !s.ok()) return s;
  ReportInfo info;
  if (Status s = ReadReportInfo(report, info); !s.ok()) return s;
  std::vector<uint8_t> raster;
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
    if (Status s = PutPageImage(w, raster, form); !s.ok()) return s;
  } else {
    PageText text;
    ReadPageText(text, report.data(), static_cast<uint32_t>(report.size()), options.folders);
    if (Status s = PutPdfDocument(w, raster, eightBit, text, info, id); !s.ok()) return s;
  }
  raster = {};
  if (!w.ok()) return w.status();
  E_TransferSyntax syntax = EXS_LittleEndianExplicit;
  if (image) {
    RegisterCodecs();
    syntax = EXS_RLELossless;
    const OFCondition compressed = d->chooseRepresentation(syntax, nullptr);
    if (compressed.bad() || !d->canWriteXfer(syntax))
      return Failed("cannot compress the page", compressed.bad() ? compressed : EC_CannotChangeRepresentation);
    d->removeAllButCurrentRepresentations();
  }
  if (Status s = WriteFile(format, syntax, file); !s.ok()) return s;
  if (identity) *identity = std::move(id);
  return Status::Ok();
}

}  // namespace pelmora::exchange
