// SPDX-License-Identifier: Apache-2.0
// What a document made from a report says about it: the head record texts as
// Unicode, the document title, and the rendered page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "pelmora/render.h"

namespace pelmora::exchange {

// The program name and version that documents name as their creator.
extern const char kProgramName[];     // "Pelmora"
extern const char kProgramVersion[];  // "1.7.0"

// Patient name, patient ID and exam date of a report's head record, in
// UTF-8: code page 437 converted to Unicode, colour codes (bytes 1 to 7)
// dropped and blanks trimmed at both ends.
struct ReportInfo {
  std::string patientName, patientId, examDate;
};
// Fails when the bytes are too short to hold the head record.
Status ReadReportInfo(const std::vector<uint8_t>& report, ReportInfo& info);

// "<patient name> - <exam date>"; one of them alone when the other is empty.
std::string DocumentTitle(const ReportInfo& info);


// Renders the report into raster (resized to the page's bytes at that depth).
Status RenderReport(const std::vector<uint8_t>& report, bool eightBit, const DataFolders& folders,
                    std::vector<uint8_t>& raster);

}  // namespace pelmora::exchange
