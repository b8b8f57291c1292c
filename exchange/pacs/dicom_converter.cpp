#include "exchange/pacs/dicom_converter.h"

namespace pelmora::exchange {

ReportConverter MakeDicomConverter(const DicomOptions& options) {
  return [options](const std::vector<uint8_t>& report, ConvertedReport& converted) {
    DicomIdentity made;
    Status s = MakeDicomFile(report, options, converted.file, &made);
    if (!s.ok()) return s;
    converted.identity = {made.sopClassUid,  made.sopInstanceUid, made.studyInstanceUid, made.seriesInstanceUid,
                          made.patientName, made.patientId,      made.studyDate};
    converted.warnings = std::move(made.warnings);
    return Status::Ok();
  };
}

}  // namespace pelmora::exchange
