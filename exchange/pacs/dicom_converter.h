// SPDX-License-Identifier: Apache-2.0
// The send job's converter made of the DICOM object writer.
#pragma once
#include "exchange/dicom/dicom_object.h"
#include "exchange/pacs/send_job.h"
#include "exchange/pacs/send_rules.h"

namespace pelmora::exchange {

ReportConverter MakeDicomConverter(const DicomOptions& options);

// What makes the object of a report besides its bytes, as the journal keys
// it: the kind, then each option that changes the object, "image;colour=rgb;
// institution=Clinic". "image" alone is a page image as made before the
// colour could be chosen (PALETTE COLOR, no further options), so that the
// rows of older journals keep their meaning. Texts are written with "%",
// ";" and "=" as "%25", "%3B" and "%3D".
std::string ObjectKey(const DicomOptions& options);

}  // namespace pelmora::exchange
