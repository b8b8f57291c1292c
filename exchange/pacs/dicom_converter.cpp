/*
 * Fits MakeDicomFile to the callback the send job takes, carrying the file, the UIDs and the head
 * texts over into a ConvertedReport.
 */
#include "exchange/pacs/dicom_converter.h"

namespace pelmora::exchange {

const char* DicomKindName(DicomKind kind) { return kind == DicomKind::Pdf ? "pdf" : "image"; }

ReportConverter MakeDicomConverter(const DicomOptions& options) {
  // Captures a copy of the options, so the converter may outlive the caller's object and later
  // changes there do not reach it.
  return [options](const std::vector<uint8_t>& report, ConvertedReport& converted) {
    DicomIdentity identity;
    Status s = MakeDicomFile(report, options, converted.file, &identity);
    if (!s.ok()) return s;
    // Reached on success only; after a failure these fields keep what they held before.
    converted.sopClassUid = identity.sopClassUid;
    converted.sopInstanceUid = identity.sopInstanceUid;
    converted.studyInstanceUid = identity.studyInstanceUid;
    converted.seriesInstanceUid = identity.seriesInstanceUid;
    converted.patientName = identity.patientName;
    converted.patientId = identity.patientId;
    converted.studyDate = identity.studyDate;
    converted.warnings = std::move(identity.warnings);
    return Status::Ok();
  };
}

}  // namespace pelmora::exchange
