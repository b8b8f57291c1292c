// SPDX-License-Identifier: Apache-2.0
// pelmora-fuzz-documents: a report made into the objects that leave the
// program, in memory: the DICOM page image (grey, RGB or palette, chosen by
// the head record's hash) and the Encapsulated PDF. Each is read back with
// DCMTK's reader and must hold what the writer says it wrote: the
// identity's UIDs and texts, texts valid for their value representations
// (no control characters; no delimiter in a name but our own ^), the page's
// pixels decoded to their full size, the PDF whole. A report the writer
// refuses must leave no file behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcistrmb.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/oflog/oflog.h"
#include "exchange/dicom/dicom_object.h"
#include "fuzz_window.h"

namespace {

using namespace pelmora;
using namespace pelmora::exchange;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "pelmora-fuzz-documents: %s\n", what);
  std::abort();
}

std::string Text(DcmDataset* d, const DcmTagKey& tag) {
  OFString value;
  d->findAndGetOFStringArray(tag, value);
  return value.c_str();
}

bool ValidText(const std::string& value, const char* forbidden) {
  for (const char c : value)
    if (static_cast<unsigned char>(c) < 32 || c == 127 || std::strchr(forbidden, c)) return false;
  return true;
}

void ReadBack(const std::vector<uint8_t>& file, const DicomIdentity& id, bool image, size_t samples) {
  DcmInputBufferStream in;
  in.setBuffer(file.data(), static_cast<offile_off_t>(file.size()));
  in.setEos();
  DcmFileFormat format;
  format.transferInit();
  Check(format.read(in).good(), "DCMTK cannot read the object");
  format.transferEnd();
  DcmDataset* d = format.getDataset();
  Check(Text(d, DCM_SOPInstanceUID) == id.sopInstanceUid, "SOP Instance UID differs");
  Check(Text(d, DCM_SOPClassUID) == id.sopClassUid, "SOP Class UID differs");
  Check(Text(d, DCM_StudyInstanceUID) == id.studyInstanceUid, "Study Instance UID differs");
  const std::string name = Text(d, DCM_PatientName), patientId = Text(d, DCM_PatientID);
  Check(name == id.patientName && patientId == id.patientId, "patient texts differ from the identity");
  Check(ValidText(name, "\\="), "Patient's Name holds a character its VR does not take");
  Check(std::count(name.begin(), name.end(), '^') <= 2, "Patient's Name has more than three components");
  Check(ValidText(patientId, "\\"), "Patient ID holds a character its VR does not take");
  if (image) {
    Check(d->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).good(), "the page does not decode");
    const Uint8* pixels = nullptr;
    unsigned long count = 0;
    Check(d->findAndGetUint8Array(DCM_PixelData, pixels, &count).good(), "no pixel data");
    Check(count == static_cast<unsigned long>(kPageWidth) * kPageHeight * samples, "pixel data of the wrong size");
  } else {
    Check(ValidText(Text(d, DCM_DocumentTitle), ""), "Document Title holds a control character");
    Uint32 length = 0;
    const Uint8* document = nullptr;
    unsigned long stored = 0;
    Check(d->findAndGetUint32(DCM_EncapsulatedDocumentLength, length).good(), "no document length");
    Check(d->findAndGetUint8Array(DCM_EncapsulatedDocument, document, &stored).good(), "no document");
    Check(length <= stored && stored <= length + 1, "document length does not match");
    const std::string head(reinterpret_cast<const char*>(document), std::min<size_t>(length, 5));
    const std::string tail(reinterpret_cast<const char*>(document) + (length > 6 ? length - 6 : 0), length > 6 ? 6 : 0);
    Check(head == "%PDF-" && tail.find("%%EOF") != std::string::npos, "the document is not a whole PDF");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
  DcmRLEDecoderRegistration::registerCodecs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> report(data, data + size);
  const uint32_t h = pelmora::fuzz::Hash(data, size < 4869 ? size : 4869);
  DicomOptions options;
  // Mostly the grey page, the quickest to make and to read back; the texts
  // are the same in every form.
  options.grey = (h & 7) > 1;
  options.colour = (h & 7) == 1 ? DicomColour::Palette : DicomColour::Rgb;
  for (const DicomKind kind : {DicomKind::Image, DicomKind::Pdf}) {
    options.kind = kind;
    std::vector<uint8_t> file;
    DicomIdentity id;
    if (!MakeDicomFile(report, options, file, &id).ok()) {
      Check(file.empty(), "a refused report left a file");
      return 0;  // not a report: the other kind refuses it too
    }
    const size_t samples = !options.grey && options.colour == DicomColour::Rgb ? 3 : 1;
    ReadBack(file, id, kind == DicomKind::Image, samples);
  }
  return 0;
}
