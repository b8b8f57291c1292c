// The send job's converter made of the DICOM object writer.
#pragma once
#include "exchange/dicom/dicom_object.h"
#include "exchange/pacs/send_job.h"
#include "exchange/pacs/send_rules.h"

namespace pelmora::exchange {

ReportConverter MakeDicomConverter(const DicomOptions& options);

}  // namespace pelmora::exchange
