// SPDX-License-Identifier: Apache-2.0
// The DICOM network as a send job's destination: one association per
// session, C-STORE to store, C-FIND (or Storage Commitment) to verify.
#pragma once
#include <memory>

#include "exchange/pacs/pacs_connection.h"
#include "exchange/pacs/send_destination.h"

namespace pelmora::exchange {

std::unique_ptr<SendDestination> MakeDicomDestination(const PacsAddress& address);

}  // namespace pelmora::exchange
