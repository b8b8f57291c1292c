// SPDX-License-Identifier: Apache-2.0
#include "exchange/dicom/dicom_object.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <gtest/gtest.h>

#include "support/report_writer.h"

namespace pelmora::exchange {
namespace {

// An empty text adds no text item. Reports with equal head values then differ in their bytes
// through text alone, which the UID tests rely on.
std::vector<uint8_t> Report(const char* name, const char* id, const char* date, const char* text = "") {
  testing::ReportWriter w;
  w.SetPatientName(name);
  w.SetPatientId(id);
  w.SetExamDate(date);
  if (*text) w.AddText(300, 900, 0x1C, text);
  return w.Build();
}

// EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT; after a failure
// the caller goes on with an empty identity.
DicomIdentity Identity(const std::vector<uint8_t>& report, const DicomOptions& options = {}) {
  std::vector<uint8_t> file;
  DicomIdentity id;
  const Status s = MakeDicomFile(report, options, file, &id);
  EXPECT_TRUE(s.ok()) << s.reason();
  EXPECT_FALSE(file.empty());
  return id;
}

TEST(DicomObject, UidsFollowTheReportTheExamAndTheOptions) {
  const std::vector<uint8_t> report = Report("DOE, JANE", "42", "03/14/1998 09:15 AM", "left arm");
  const DicomIdentity base = Identity(report);
  EXPECT_EQ(base.sopInstanceUid.rfind("2.25.", 0), 0u);
  EXPECT_LE(base.sopInstanceUid.size(), 64u);
  EXPECT_EQ(Identity(report).sopInstanceUid, base.sopInstanceUid);

  DicomOptions grey, accession, palette, greyPalette;
  grey.grey = true;
  accession.accession = "A1";
  palette.colour = DicomColour::Palette;
  greyPalette.grey = true;
  greyPalette.colour = DicomColour::Palette;
  const struct {
    const char* what;
    DicomIdentity id;
    bool sameInstance, sameStudy, sameSeries;
  } cases[] = {
      {"grey page", Identity(report, grey), false, true, true},
      {"accession", Identity(report, accession), false, true, true},
      {"palette colour", Identity(report, palette), false, true, true},
      {"other report of the exam", Identity(Report("DOE, JANE", "42", "03/14/1998 09:15 AM", "right arm")), false,
       true, true},
      {"other exam date", Identity(Report("DOE, JANE", "42", "03/15/1998 09:15 AM", "left arm")), false, false,
       false},
      {"other patient", Identity(Report("DOE, JANE", "43", "03/14/1998 09:15 AM", "left arm")), false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id.sopInstanceUid == base.sopInstanceUid, c.sameInstance) << c.what;
    EXPECT_EQ(c.id.studyInstanceUid == base.studyInstanceUid, c.sameStudy) << c.what;
    EXPECT_EQ(c.id.seriesInstanceUid == base.seriesInstanceUid, c.sameSeries) << c.what;
    EXPECT_NE(c.id.studyInstanceUid, c.id.seriesInstanceUid) << c.what;
  }
  // The colour choice does not touch a grey page.
  EXPECT_EQ(Identity(report, greyPalette).sopInstanceUid, Identity(report, grey).sopInstanceUid);
  // Without patient ID and exam date, two reports are two studies.
  EXPECT_NE(Identity(Report("A", "", "", "one")).studyInstanceUid, Identity(Report("A", "", "", "two")).studyInstanceUid);
}

TEST(DicomObject, HeadTextsAndDateWarnings) {
  // A date without a time is accepted with an empty study time and no warning. "31/12/2001" fails
  // because 31 is read as the month, and the warning quotes the text.
  const struct {
    const char* name;
    const char* date;
    const char* patientName;
    const char* studyDate;
    const char* studyTime;
    const char* warning;  // start of the one warning, or ""
  } cases[] = {
      {"BRANDT, ELISE M", "06/21/2000 09:10 PM", "BRANDT^ELISE^M", "20000621", "211000", ""},
      {"Sample, Pictures", "01/01/2024", "Sample^Pictures", "20240101", "", ""},
      {"LINE TEST", "", "LINE TEST", "", "", "no exam date"},
      {"X", "31/12/2001 10:00 AM", "X", "", "", "exam date \"31/12/2001 10:00 AM\" is not"},
  };
  for (const auto& c : cases) {
    const DicomIdentity id = Identity(Report(c.name, "7", c.date));
    EXPECT_EQ(id.patientName, c.patientName) << c.name;
    EXPECT_EQ(id.patientId, "7");
    EXPECT_EQ(id.studyDate, c.studyDate) << c.name;
    EXPECT_EQ(id.studyTime, c.studyTime) << c.name;
    if (*c.warning) {
      // ASSERT ends the test here if there is no warning, as the next line reads warnings[0].
      ASSERT_EQ(id.warnings.size(), 1u) << c.name;
      // Compares the start only, since the message goes on after the part in the table.
      EXPECT_EQ(id.warnings[0].rfind(c.warning, 0), 0u) << id.warnings[0];
    } else {
      EXPECT_TRUE(id.warnings.empty()) << c.name;
    }
  }
}

// The RLE items (offset table, then the fragments) of the file's pixel data.
std::vector<std::vector<uint8_t>> RleItems(DcmDataset& d) {
  std::vector<std::vector<uint8_t>> items;
  DcmElement* element = nullptr;
  if (d.findAndGetElement(DCM_PixelData, element).bad()) return items;
  DcmPixelSequence* sequence = nullptr;
  if (static_cast<DcmPixelData*>(element)->getEncapsulatedRepresentation(EXS_RLELossless, nullptr, sequence).bad())
    return items;
  for (unsigned long k = 0; k < sequence->card(); ++k) {
    DcmPixelItem* item = nullptr;
    Uint8* bytes = nullptr;
    sequence->getItem(item, k);
    item->getUint8Array(bytes);
    items.emplace_back(bytes, bytes + item->getLength());
  }
  return items;
}

// The page is coded as RLE straight from the raster, a row at a time; the
// items must be the bytes DCMTK's own RLE codec makes of the same pixels.
TEST(DicomObject, RlePixelsAreWhatTheRleCodecMakesOfThePage) {
  DcmRLEDecoderRegistration::registerCodecs();
  DcmRLEEncoderRegistration::registerCodecs();
  testing::ReportWriter w;
  w.SetPatientName("DOE, JANE");
  w.SetLabel(0, {500, 1000, 0x01, "12"});
  w.SetTrace(0, {200, 1200, 0, 700, 128, 0x04, 10, -1, w.AddCaption("Right"), w.AddCaption("Left")});
  for (int i = 0; i < 700; ++i) w.SetSample(i, static_cast<uint8_t>(i * 7 % 256));
  w.AddText(100, 2000, 0x1C, "A text item");
  w.AddPicture({1500, 1200, "leg.gph", 0, 0, 0, 0, 0, 0, 300, 600});
  w.AddLine({100, 2500, 2000, 2600});
  const std::vector<uint8_t> report = w.Build();
  DicomOptions rgb, palette, grey;
  palette.colour = DicomColour::Palette;
  grey.grey = true;
  for (const auto& [name, options] : {std::pair{"rgb", rgb}, {"palette", palette}, {"grey", grey}}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> file;
    ASSERT_TRUE(MakeDicomFile(report, options, file, nullptr).ok());
    DcmInputBufferStream in;
    in.setBuffer(file.data(), static_cast<offile_off_t>(file.size()));
    in.setEos();
    DcmFileFormat format;
    format.transferInit();
    ASSERT_TRUE(format.read(in).good());
    format.transferEnd();
    DcmDataset& d = *format.getDataset();
    const std::vector<std::vector<uint8_t>> ours = RleItems(d);
    ASSERT_EQ(ours.size(), 2u);  // the offset table and one fragment
    // Decoded, stripped of the RLE form and coded again by the codec.
    ASSERT_TRUE(d.chooseRepresentation(EXS_LittleEndianExplicit, nullptr).good());
    d.removeAllButCurrentRepresentations();
    ASSERT_TRUE(d.chooseRepresentation(EXS_RLELossless, nullptr).good());
    EXPECT_TRUE(RleItems(d) == ours);
  }
  DcmRLEEncoderRegistration::cleanup();
  DcmRLEDecoderRegistration::cleanup();
}

// A raster kept from one object to the next holds the last page when the
// next is rendered into it: each file must be what a fresh raster makes,
// whatever came before (a full page, then an empty one, in every form).
TEST(DicomObject, AKeptRasterMakesWhatAFreshOneMakes) {
  testing::ReportWriter w;
  w.SetPatientName("DOE, JANE");
  w.SetTrace(0, {200, 1200, 0, 700, 128, 0x04, 10, -1, w.AddCaption("Right"), w.AddCaption("Left")});
  for (int i = 0; i < 700; ++i) w.SetSample(i, static_cast<uint8_t>(i * 7 % 256));
  w.AddPicture({1500, 1200, "leg.gph", 0, 0, 0, 0, 0, 0, 300, 600});
  const std::vector<uint8_t> full = w.Build(), empty = Report("", "", "");
  DicomOptions rgb, palette, grey;
  palette.colour = DicomColour::Palette;
  grey.grey = true;
  PageRaster kept;
  int step = 0;
  for (const DicomOptions& options : {rgb, grey, palette}) {
    for (const std::vector<uint8_t>* report : {&full, &empty, &full}) {
      SCOPED_TRACE(step++);
      std::vector<uint8_t> fresh, again;
      ASSERT_TRUE(MakeDicomFile(*report, options, fresh, nullptr).ok());
      ASSERT_TRUE(MakeDicomFile(*report, options, again, nullptr, &kept).ok());
      EXPECT_TRUE(again == fresh);
      EXPECT_FALSE(kept.pixels.empty());
    }
  }
  // A report that does not render leaves the raster with its caller.
  std::vector<uint8_t> file, invalid = empty;
  invalid[0] = 0;
  EXPECT_FALSE(MakeDicomFile(invalid, rgb, file, nullptr, &kept).ok());
  EXPECT_FALSE(kept.pixels.empty());
}

TEST(DicomObject, RefusedReportsAndOptionsMakeNoFile) {
  std::vector<uint8_t> invalid = Report("A", "1", "");
  // Keeps the length of a good report and spoils its first byte, so that the refusal is about the
  // content and not the size.
  invalid[0] = 0;
  DicomOptions longAccession, badInstitution, longDescription, notUtf8;
  // One character over the limit of 16; the description below is one over 64.
  longAccession.accession = std::string(17, 'A');
  badInstitution.institution = "a\\b";
  longDescription.studyDescription = std::string(65, 'x');
  // The first byte of a two-byte UTF-8 sequence with nothing after it.
  notUtf8.institution = "\xc3";
  const struct {
    std::vector<uint8_t> report;
    DicomOptions options;
    const char* reason;
  } cases[] = {
      {std::vector<uint8_t>(4000, 0), {}, "too short to be a report"},
      {invalid, {}, "not a valid report"},
      {Report("A", "1", ""), longAccession, "--accession has more than 16 characters"},
      {Report("A", "1", ""), badInstitution, "--institution may not hold a backslash or control characters"},
      {Report("A", "1", ""), longDescription, "--study-description has more than 64 characters"},
      {Report("A", "1", ""), notUtf8, "--institution is not valid UTF-8 text"},
  };
  for (const auto& c : cases) {
    // Starts with three bytes, so an empty file afterwards proves that it was cleared, also when
    // the options are refused before the report is read.
    std::vector<uint8_t> file(3, 1);
    const Status s = MakeDicomFile(c.report, c.options, file, nullptr);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.reason(), c.reason);
    EXPECT_TRUE(file.empty());
  }
  DicomOptions fits;
  // Exactly at the limit, which must pass: the check refuses only what is longer.
  fits.accession = std::string(16, 'A');
  fits.studyDescription = std::string(32, 'x') + std::string(32, 'y').replace(0, 2, "\xc3\xa9");  // 63 characters
  EXPECT_TRUE(CheckDicomOptions(fits).ok());
}

}  // namespace
}  // namespace pelmora::exchange
