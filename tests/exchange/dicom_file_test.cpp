// SPDX-License-Identifier: Apache-2.0
// DICOM files of the samples read back with DCMTK (the page decoded pixel for
// pixel) and checked by the independent validator dciodvfy.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/derived_uid.h"
#include "exchange/dicom/dicom_object.h"
#include "exchange/pdf/pdf_document.h"
#include "page_checks.h"
#include "page/page_files.h"
#include "pelmora/render.h"
#include "support/bitmap_reader.h"
#include "support/random.h"
#include "support/report_writer.h"
#include "support/temp_folder.h"

namespace pelmora::exchange {
namespace {

namespace fs = std::filesystem;

// Turns sample reports into DICOM files through MakeDicomFile and compares what DCMTK reads back
// with a second computation: the renderer's own raster for the image object, WritePdf's own bytes
// for the encapsulated PDF. Save puts the bytes in the test's temporary folder, and DCMTK and the
// validator then open that same saved file. The fixture registers the RLE decoder before a test
// body runs, because the stored image cannot be unpacked without it. The DicomIdentity filled in
// by MakeDicomFile is checked against the tags or against the identity of a second file.
std::vector<uint8_t> Sample(const std::string& name) {
  return pelmora::testing::ReadFileBytes(std::string(PELMORA_SAMPLES_DIR) + "/" + name + ".kxr");
}

class DicomFile : public ::testing::Test {
 protected:
  void SetUp() override {
    DcmRLEDecoderRegistration::registerCodecs();
  }
  void TearDown() override {
    DcmRLEDecoderRegistration::cleanup();
  }

  // The stream is a temporary that closes at the end of its statement, so the file is complete on
  // disk before a reader gets the path.
  std::string Save(const std::vector<uint8_t>& bytes, const std::string& name) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  // dciodvfy's messages; empty when it could not run.
  static std::string Validate(const std::string& path) { return RunCommand("dciodvfy '" + path + "'").out; }

  // Joins multiple values with a backslash, as the pixel spacing needs. A tag that is absent gives
  // an empty string, which then shows up as a mismatch in the comparison.
  static std::string Text(DcmItem* item, const DcmTagKey& tag) {
    OFString value;
    item->findAndGetOFStringArray(tag, value);
    return value.c_str();
  }

  testing::TempFolder folder_{"pelmora-document"};
  const fs::path& dir_ = folder_.path();
};

TEST_F(DicomFile, PageImageDecodesExactlyAndValidates) {
  const std::vector<uint8_t> report = Sample("arterial");
  enum Form { kRgb, kPalette, kGrey };
  for (const Form form : {kRgb, kPalette, kGrey}) {
    const char* names[] = {"rgb", "palette", "grey"};
    SCOPED_TRACE(names[form]);
    const bool grey = form == kGrey;
    DicomOptions options;
    options.grey = grey;
    options.colour = form == kPalette ? DicomColour::Palette : DicomColour::Rgb;
    options.accession = "A123";
    options.institution = "Vein Clinic";
    options.studyDescription = "Arterial study";
    std::vector<uint8_t> bytes, again;
    DicomIdentity id;
    ASSERT_TRUE(MakeDicomFile(report, options, bytes, &id).ok());
    ASSERT_TRUE(MakeDicomFile(report, options, again, nullptr).ok());
    EXPECT_EQ(bytes, again) << "the same report and options give the same bytes";
    EXPECT_TRUE(id.warnings.empty());
    const std::string path = Save(bytes, std::string(names[form]) + ".dcm");

    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.c_str()).good());
    EXPECT_EQ(Text(file.getMetaInfo(), DCM_TransferSyntaxUID), UID_RLELosslessTransferSyntax);
    DcmDataset* d = file.getDataset();
    const std::pair<DcmTagKey, std::string> expected[] = {
        {DCM_SOPClassUID, UID_SecondaryCaptureImageStorage},
        {DCM_SOPInstanceUID, id.sopInstanceUid},
        {DCM_StudyInstanceUID, id.studyInstanceUid},
        {DCM_SeriesInstanceUID, id.seriesInstanceUid},
        {DCM_SpecificCharacterSet, "ISO_IR 192"},
        {DCM_PatientName, "HARTMANN^WALTER^J"},
        {DCM_PatientID, "0048213-7"},
        {DCM_StudyDate, "20011112"},
        {DCM_StudyTime, "104500"},
        {DCM_AccessionNumber, "A123"},
        {DCM_InstitutionName, "Vein Clinic"},
        {DCM_StudyDescription, "Arterial study"},
        {DCM_PhotometricInterpretation, grey ? "MONOCHROME2" : form == kPalette ? "PALETTE COLOR" : "RGB"},
        {DCM_SamplesPerPixel, form == kRgb ? "3" : "1"},
        {DCM_Rows, "3150"},
        {DCM_Columns, "2400"},
        {DCM_NominalScannedPixelSpacing, "0.08466666666667\\0.08466666666667"},
    };
    for (const auto& [tag, value] : expected) EXPECT_EQ(Text(d, tag), value) << tag.toString();
    EXPECT_EQ(id.patientName, "HARTMANN^WALTER^J");
    EXPECT_EQ(id.studyDate, "20011112");

    ASSERT_TRUE(d->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).good());
    const Uint8* pixels = nullptr;
    unsigned long count = 0;
    ASSERT_TRUE(d->findAndGetUint8Array(DCM_PixelData, pixels, &count).good());
    const size_t samples = form == kRgb ? 3 : 1;
    ASSERT_EQ(count, static_cast<unsigned long>(kPageWidth) * kPageHeight * samples);
    const Uint16 *red = nullptr, *green = nullptr, *blue = nullptr;
    if (form == kPalette) {
      ASSERT_TRUE(d->findAndGetUint16Array(DCM_RedPaletteColorLookupTableData, red).good());
      ASSERT_TRUE(d->findAndGetUint16Array(DCM_GreenPaletteColorLookupTableData, green).good());
      ASSERT_TRUE(d->findAndGetUint16Array(DCM_BluePaletteColorLookupTableData, blue).good());
    }
    const std::vector<uint8_t> raster = RenderTestPage(report, !grey);
    long wrong = 0;
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x) {
        const uint8_t* at = pixels + (static_cast<size_t>(y) * kPageWidth + x) * samples;
        const uint8_t v = at[0];
        const page::Rgb want = PageColour(raster, !grey, x, y);
        const page::Rgb got = grey              ? page::Rgb{v, v, v}
                              : form == kRgb    ? page::Rgb{at[0], at[1], at[2]}
                                                : page::Rgb{static_cast<uint8_t>(red[v] >> 8),
                                                            static_cast<uint8_t>(green[v] >> 8),
                                                            static_cast<uint8_t>(blue[v] >> 8)};
        if (got.red != want.red || got.green != want.green || got.blue != want.blue) ++wrong;
      }
    EXPECT_EQ(wrong, 0);

    const std::string messages = Validate(path);
    ASSERT_FALSE(messages.empty()) << "dciodvfy did not run";
    EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
  }
}

TEST_F(DicomFile, EncapsulatedPdfHoldsThePagesDocumentAndValidates) {
  const std::vector<uint8_t> report = Sample("venous");
  DicomOptions options;
  options.kind = DicomKind::Pdf;
  std::vector<uint8_t> bytes;
  DicomIdentity id, imageId;
  ASSERT_TRUE(MakeDicomFile(report, options, bytes, &id).ok());
  std::vector<uint8_t> image;
  ASSERT_TRUE(MakeDicomFile(report, {}, image, &imageId).ok());
  EXPECT_EQ(id.studyInstanceUid, imageId.studyInstanceUid);
  EXPECT_NE(id.seriesInstanceUid, imageId.seriesInstanceUid);
  EXPECT_NE(id.sopInstanceUid, imageId.sopInstanceUid);
  const std::string path = Save(bytes, "pdf.dcm");

  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  DcmDataset* d = file.getDataset();
  EXPECT_EQ(Text(d, DCM_SOPClassUID), UID_EncapsulatedPDFStorage);
  EXPECT_EQ(Text(d, DCM_MIMETypeOfEncapsulatedDocument), "application/pdf");
  EXPECT_EQ(Text(d, DCM_PatientName), "BRANDT^ELISE^M");
  EXPECT_EQ(Text(d, DCM_DocumentTitle), "BRANDT, ELISE M - 06/21/2000 09:10 AM");
  Uint32 length = 0;
  ASSERT_TRUE(d->findAndGetUint32(DCM_EncapsulatedDocumentLength, length).good());
  const Uint8* document = nullptr;
  unsigned long stored = 0;
  ASSERT_TRUE(d->findAndGetUint8Array(DCM_EncapsulatedDocument, document, &stored).good());
  ASSERT_LE(length, stored);

  // The document is the one the PDF writer makes of the page, with its text layer.
  const std::vector<uint8_t> raster = RenderTestPage(report, true);
  PageText text;
  ASSERT_EQ(ReadPageText(text, report.data(), static_cast<uint32_t>(report.size()), DataFolders{}), kStatusOk);
  ASSERT_FALSE(text.texts.empty());
  std::vector<uint8_t> pdf;
  ASSERT_TRUE(WritePdf({{raster.data(), true, "BRANDT, ELISE M - 06/21/2000 09:10 AM",
                         "BRANDT, ELISE M - 06/21/2000 09:10 AM", &text}},
                       Paper::Page, [&](const uint8_t* data, size_t size) {
                         pdf.insert(pdf.end(), data, data + size);
                         return true;
                       })
                  .ok());
  EXPECT_EQ(std::vector<uint8_t>(document, document + length), pdf);

  const std::string messages = Validate(path);
  ASSERT_FALSE(messages.empty()) << "dciodvfy did not run";
  EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
}

// Head texts that no value representation takes as they stand: control
// characters and DEL in the name and ID, DICOM's delimiters (\ ^ =) in the
// name, full-length fields without an end, and random bytes. Each object of
// both kinds validates, and the texts are mapped as the header says.
TEST_F(DicomFile, HostileHeadTextsGiveValidObjects) {
  struct Texts {
    std::string name, id, date;
  };
  std::vector<Texts> corpus = {
      {"DOE\x7f, JOHN", "12\x7f" "34", "01/02/2003 04:05 PM"},
      {"SMITH^JOHN=JACK\\JR", "A^B=C", "12/31/1999"},
      {"TAB\tNAME, LINE\nFEED", "ID\r\n\x1b" "5", "02/29/2000 12:00 AM"},
      {"\x7f\x7f\x7f", "\x01\x02\x03\x08", "\x7f"},
      {"^^^, ===", "\\\\", "13/45/2001"},
      {std::string(30, 'W'), std::string(30, '9'), std::string(22, '/')},
      {"\xb3\xc4\xdb\xfe\xff\x80\xe1, \x9b", "\xff\xfe\x7f", "10/10/2010 10:10 pm"},
  };
  pelmora::testing::Random random(21);
  for (int n = 0; n < 6; ++n) {
    Texts t;
    for (std::string* field : {&t.name, &t.id, &t.date})
      for (int i = 0; i < 30; ++i) field->push_back(char(random.Below(256)));
    corpus.push_back(t);
  }
  const auto clean = [](const std::string& value, const char* forbidden) {
    for (const char c : value)
      if (static_cast<unsigned char>(c) < 32 || c == 127 || std::strchr(forbidden, c)) return false;
    return true;
  };
  int index = 0;
  for (const Texts& t : corpus) {
    pelmora::testing::ReportWriter w;
    w.SetPatientName(t.name);
    w.SetPatientId(t.id);
    w.SetExamDate(t.date);
    const std::vector<uint8_t> report = w.Build();
    for (const DicomKind kind : {DicomKind::Image, DicomKind::Pdf}) {
      SCOPED_TRACE("report " + std::to_string(index) + (kind == DicomKind::Pdf ? " pdf" : " image"));
      DicomOptions options;
      options.kind = kind;
      std::vector<uint8_t> bytes;
      DicomIdentity id;
      const Status made = MakeDicomFile(report, options, bytes, &id);
      ASSERT_TRUE(made.ok()) << made.reason();
      // Our own components only: family^given^middle, no other delimiter.
      EXPECT_TRUE(clean(id.patientName, "\\=")) << id.patientName;
      EXPECT_LE(std::count(id.patientName.begin(), id.patientName.end(), '^'), 2) << id.patientName;
      EXPECT_TRUE(clean(id.patientId, "\\")) << id.patientId;
      const std::string path = Save(bytes, "hostile-" + std::to_string(index) + ".dcm");
      const std::string messages = RunCommand("dciodvfy -new '" + path + "'").out;
      ASSERT_FALSE(messages.empty()) << "dciodvfy did not run";
      EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
    }
    ++index;
  }
}

// What other readers make of the colour page in both forms: DCMTK's
// dcm2pnm, GDCM (decompressed by gdcmconv, then gdcmimg) and pydicom. Each
// shows the RGB page exactly; of the palette page pydicom gives the colour
// indices only (a caller must apply the table itself). Orthanc's preview,
// the fourth reader, is checked where a test sends to it.
TEST_F(DicomFile, OtherReadersShowTheRgbPage) {
  const std::vector<uint8_t> report = Sample("arterial");
  const std::vector<uint8_t> raster = RenderTestPage(report, true);
  std::vector<uint8_t> page;
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x) {
      const page::Rgb c = PageColour(raster, true, x, y);
      page.insert(page.end(), {c.red, c.green, c.blue});
    }
  const std::string want = HexDigest(Sha256(page.data(), page.size()));
  // The pixels of a binary PPM (P6 W H 255), hashed.
  const auto ppmPixels = [](const std::string& path) {
    const std::vector<uint8_t> bytes = pelmora::testing::ReadFileBytes(path);
    size_t at = 0;
    for (int fields = 0; fields < 4 && at < bytes.size(); ++fields) {
      while (at < bytes.size() && std::isspace(bytes[at])) ++at;
      while (at < bytes.size() && !std::isspace(bytes[at])) ++at;
    }
    ++at;  // the one blank after the maximum value
    if (at > bytes.size()) return std::string("no PPM");
    return HexDigest(Sha256(bytes.data() + at, bytes.size() - at));
  };
  const std::string python =
      "import sys, hashlib, pydicom\n"
      "d = pydicom.dcmread(sys.argv[1])\n"
      "print(d.PhotometricInterpretation, hashlib.sha256(d.pixel_array.tobytes()).hexdigest())\n";
  std::ofstream(dir_ / "pixels.py") << python;
  for (const DicomColour colour : {DicomColour::Rgb, DicomColour::Palette}) {
    const bool rgb = colour == DicomColour::Rgb;
    SCOPED_TRACE(rgb ? "rgb" : "palette");
    DicomOptions options;
    options.colour = colour;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(MakeDicomFile(report, options, bytes, nullptr).ok());
    const std::string name = rgb ? "rgb" : "palette";
    const std::string path = Save(bytes, name + ".dcm");
    const std::string base = (dir_ / name).string();

    const CommandRun dcmtk = RunCommand("dcm2pnm '" + path + "' '" + base + "-dcmtk.ppm'");
    ASSERT_EQ(dcmtk.status, 0) << dcmtk.out;
    EXPECT_EQ(ppmPixels(base + "-dcmtk.ppm"), want);

    const CommandRun gdcm = RunCommand("gdcmconv --raw '" + path + "' '" + base + "-raw.dcm' && gdcmimg -i '" + base +
                                       "-raw.dcm' -o '" + base + "-gdcm.pnm'");
    ASSERT_EQ(gdcm.status, 0) << gdcm.out;
    EXPECT_EQ(ppmPixels(base + "-gdcm.pnm"), want);

    const CommandRun pydicom = RunCommand("/usr/bin/python3 '" + (dir_ / "pixels.py").string() + "' '" + path + "'");
    ASSERT_EQ(pydicom.status, 0) << pydicom.out;
    if (rgb)
      EXPECT_EQ(pydicom.out, "RGB " + want + "\n");
    else
      EXPECT_EQ(pydicom.out.rfind("PALETTE COLOR ", 0), 0u) << pydicom.out;
  }
}

}  // namespace
}  // namespace pelmora::exchange
