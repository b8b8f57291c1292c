// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/dicom_converter.h"

namespace pelmora::exchange {

ReportConverter MakeDicomConverter(const DicomOptions& options) {
  return [options](const std::vector<uint8_t>& report, ConvertedReport& converted) {
    // Each thread of the conversion pool renders into one raster for the
    // job's length (its threads end with the job).
    thread_local PageRaster raster;
    DicomIdentity made;
    Status s = MakeDicomFile(report, options, converted.file, &made, &raster);
    if (!s.ok()) return s;
    converted.identity = {made.sopClassUid,  made.sopInstanceUid, made.studyInstanceUid, made.seriesInstanceUid,
                          made.patientName, made.patientId,      made.studyDate};
    converted.warnings = std::move(made.warnings);
    return Status::Ok();
  };
}

namespace {

std::string KeyText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '%') out += "%25";
    else if (c == ';') out += "%3B";
    else if (c == '=') out += "%3D";
    else out += c;
  }
  return out;
}

}  // namespace

std::string ObjectKey(const DicomOptions& o) {
  std::string key = DicomKindName(o.kind);
  if (o.kind == DicomKind::Image) {
    if (o.grey) key += ";grey";
    else if (o.colour != DicomColour::Palette) key += ";colour=rgb";
  }
  const auto add = [&](const char* name, const std::string& value) {
    if (!value.empty()) key += std::string(";") + name + "=" + KeyText(value);
  };
  add("accession", o.accession);
  add("institution", o.institution);
  add("description", o.studyDescription);
  return key;
}

}  // namespace pelmora::exchange
