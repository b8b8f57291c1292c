// SPDX-License-Identifier: Apache-2.0
#include "exchange/report_info.h"

#include <cerrno>
#include <new>

#include "archive/head_fields.h"
#include "base/file_io.h"
#include "base/version.h"
#include "page/read_report.h"
#include "page/render_status.h"

namespace pelmora::exchange {

const char kProgramName[] = "Pelmora";
const char kProgramVersion[] = PELMORA_VERSION;

Status ReadReportInfo(const std::vector<uint8_t>& report, ReportInfo& info) {
  if (report.size() < kHeaderSize) return page::FromRenderStatus(kStatusTooShort);
  // Without Qt: the document writer maps none of its libraries.
  HeadFieldsUtf8 texts = HeadFieldsUtf8Of(report.data(), report.size());
  info.patientName = std::move(texts.name);
  info.patientId = std::move(texts.id);
  info.examDate = std::move(texts.date);
  return Status::Ok();
}

std::string DocumentTitle(const ReportInfo& info) {
  if (info.patientName.empty()) return info.examDate;
  if (info.examDate.empty()) return info.patientName;
  return info.patientName + " - " + info.examDate;
}

Status RenderReport(const std::vector<uint8_t>& report, bool eightBit, const DataFolders& folders,
                    std::vector<uint8_t>& raster) {
  if (report.size() > page::kMaxReportBytes) return Status::Error(StatusKind::kInvalidData, "too large to be a report");
  try {
    raster.resize(eightBit ? kColourRasterBytes : kGreyRasterBytes);
  } catch (const std::bad_alloc&) {
    return Status::Error(SystemReason(ENOMEM));
  }
  const int16_t status =
      RenderPage(raster.data(), report.data(), static_cast<uint32_t>(report.size()), eightBit ? 1 : 0, folders);
  return page::FromRenderStatus(status);
}

}  // namespace pelmora::exchange
