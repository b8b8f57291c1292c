// SPDX-License-Identifier: Apache-2.0
// A DICOMweb archive as a send job's destination: a batch stored with one
// STOW-RS request, verified with a QIDO-RS query of each study it touches.
#pragma once
#include <memory>

#include "exchange/dicomweb/dicomweb_client.h"
#include "exchange/pacs/send_destination.h"

namespace pelmora::exchange {

std::unique_ptr<SendDestination> MakeDicomWebDestination(const DicomWebSettings& settings);

}  // namespace pelmora::exchange
