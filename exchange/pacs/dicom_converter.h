// The send job's converter made of the DICOM object writer.
#pragma once
#include "exchange/dicom/dicom_object.h"
#include "exchange/pacs/send_job.h"

namespace pelmora::exchange {

// "image" or "pdf": the kind as the journal keys it.
const char* DicomKindName(DicomKind kind);

ReportConverter MakeDicomConverter(const DicomOptions& options);

}  // namespace pelmora::exchange
