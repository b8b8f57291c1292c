// SPDX-License-Identifier: Apache-2.0
// A small stand-in for the report converter: any bytes that start like a
// report head become an 8 x 8 Secondary Capture object whose UIDs derive
// from the bytes, so that the send job can be tested on its own.
#pragma once
#include "exchange/pacs/send_job.h"

namespace pelmora::testing {

Status FakeConvert(const std::vector<uint8_t>& report, exchange::ConvertedReport& converted);

}  // namespace pelmora::testing
