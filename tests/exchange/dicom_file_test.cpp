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
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/dicom/dicom_object.h"
#include "exchange/pdf/pdf_document.h"
#include "page_checks.h"
#include "page/page_files.h"
#include "pelmora/render.h"
#include "support/bitmap_reader.h"

namespace pelmora::exchange {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Sample(const std::string& name) {
  return pelmora::testing::ReadFileBytes(std::string(PELMORA_SAMPLES_DIR) + "/" + name + ".kxr");
}

class DicomFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelmora-dicom-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    DcmRLEDecoderRegistration::registerCodecs();
  }
  void TearDown() override {
    DcmRLEDecoderRegistration::cleanup();
    fs::remove_all(dir_);
  }

  std::string Save(const std::vector<uint8_t>& bytes, const std::string& name) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  // dciodvfy's messages; empty when it could not run.
  static std::string Validate(const std::string& path) { return RunCommand("dciodvfy '" + path + "'").out; }

  static std::string Text(DcmItem* item, const DcmTagKey& tag) {
    OFString value;
    item->findAndGetOFStringArray(tag, value);
    return value.c_str();
  }

  fs::path dir_;
};

TEST_F(DicomFile, PageImageDecodesExactlyAndValidates) {
  const std::vector<uint8_t> report = Sample("arterial");
  for (const bool grey : {false, true}) {
    SCOPED_TRACE(grey ? "grey" : "colour");
    DicomOptions options;
    options.grey = grey;
    options.accession = "A123";
    options.institution = "Vein Clinic";
    options.studyDescription = "Arterial study";
    std::vector<uint8_t> bytes, again;
    DicomIdentity id;
    ASSERT_TRUE(MakeDicomFile(report, options, bytes, &id).ok());
    ASSERT_TRUE(MakeDicomFile(report, options, again, nullptr).ok());
    EXPECT_EQ(bytes, again) << "the same report and options give the same bytes";
    EXPECT_TRUE(id.warnings.empty());
    const std::string path = Save(bytes, grey ? "grey.dcm" : "colour.dcm");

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
        {DCM_PhotometricInterpretation, grey ? "MONOCHROME2" : "PALETTE COLOR"},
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
    ASSERT_EQ(count, static_cast<unsigned long>(kPageWidth) * kPageHeight);
    const Uint16 *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!grey) {
      ASSERT_TRUE(d->findAndGetUint16Array(DCM_RedPaletteColorLookupTableData, red).good());
      ASSERT_TRUE(d->findAndGetUint16Array(DCM_GreenPaletteColorLookupTableData, green).good());
      ASSERT_TRUE(d->findAndGetUint16Array(DCM_BluePaletteColorLookupTableData, blue).good());
    }
    const std::vector<uint8_t> raster = RenderTestPage(report, !grey);
    long wrong = 0;
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x) {
        const uint8_t v = pixels[static_cast<size_t>(y) * kPageWidth + x];
        const page::Rgb want = PageColour(raster, !grey, x, y);
        const page::Rgb got = grey ? page::Rgb{v, v, v}
                                   : page::Rgb{static_cast<uint8_t>(red[v] >> 8), static_cast<uint8_t>(green[v] >> 8),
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

}  // namespace
}  // namespace pelmora::exchange
