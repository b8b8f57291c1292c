// SPDX-License-Identifier: Apache-2.0
#include "tests/send/fake_converter.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"

namespace pelmora::testing {

Status FakeConvert(const std::vector<uint8_t>& report, exchange::ConvertedReport& converted) {
  exchange::ObjectIdentity& c = converted.identity;
  if (report.size() < 114 || report[0] != 254 || report[1] != 1)
    return Status::Error(StatusKind::kInvalidData, "not a valid report");
  const std::string hash = exchange::ContentHash(report);
  const std::string number = std::to_string(std::stoull(hash.substr(0, 15), nullptr, 16));
  c.sopClassUid = UID_SecondaryCaptureImageStorage;
  c.sopInstanceUid = "2.25.1" + number;
  c.studyInstanceUid = "2.25.2" + number;
  c.seriesInstanceUid = "2.25.3" + number;
  c.patientName = "TEST^" + hash.substr(0, 6);
  c.patientId = hash.substr(6, 8);
  c.studyDate = "20010203";

  DcmFileFormat format;
  DcmDataset* d = format.getDataset();
  d->putAndInsertString(DCM_SOPClassUID, c.sopClassUid.c_str());
  d->putAndInsertString(DCM_SOPInstanceUID, c.sopInstanceUid.c_str());
  d->putAndInsertString(DCM_StudyInstanceUID, c.studyInstanceUid.c_str());
  d->putAndInsertString(DCM_SeriesInstanceUID, c.seriesInstanceUid.c_str());
  d->putAndInsertString(DCM_PatientName, c.patientName.c_str());
  d->putAndInsertString(DCM_PatientID, c.patientId.c_str());
  d->putAndInsertString(DCM_StudyDate, c.studyDate.c_str());
  d->putAndInsertString(DCM_Modality, "OT");
  d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
  d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
  d->putAndInsertUint16(DCM_Rows, 8);
  d->putAndInsertUint16(DCM_Columns, 8);
  d->putAndInsertUint16(DCM_BitsAllocated, 8);
  d->putAndInsertUint16(DCM_BitsStored, 8);
  d->putAndInsertUint16(DCM_HighBit, 7);
  d->putAndInsertUint16(DCM_PixelRepresentation, 0);
  Uint8 pixels[64];
  for (int i = 0; i < 64; ++i) pixels[i] = Uint8(report[size_t(i) % report.size()]);
  d->putAndInsertUint8Array(DCM_PixelData, pixels, 64);

  static std::atomic<int> counter{0};
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("fake-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".dcm"))
                               .string();
  if (format.saveFile(path.c_str(), EXS_LittleEndianExplicit).bad()) return Status::Error("cannot write " + path);
  std::ifstream in(path, std::ios::binary);
  converted.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return Status::Ok();
}

}  // namespace pelmora::testing
