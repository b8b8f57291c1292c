// SPDX-License-Identifier: Apache-2.0
#include "exchange/report_info.h"

#include <gtest/gtest.h>

#include "support/report_writer.h"

namespace pelmora::exchange {
namespace {

TEST(ReportInfo, HeadTextsAsUnicodeWithoutColourCodes) {
  testing::ReportWriter w;
  // L and R are not hex digits, so each escape before them ends after two; a letter A to F there
  // would be swallowed. Byte 0x81 becomes U+00FC, expected below as C3 BC.
  w.SetPatientName("  M\x81LLER, J\x94RG\x02  ");  // code page 437 u and o umlaut, a colour code
  w.SetPatientId("0048213-7");
  w.SetExamDate("11/12/2001 10:45 AM");
  ReportInfo info;
  ASSERT_TRUE(ReadReportInfo(w.Build(), info).ok());
  EXPECT_EQ(info.patientName, "M\xc3\xbcLLER, J\xc3\xb6RG");
  EXPECT_EQ(info.patientId, "0048213-7");
  EXPECT_EQ(info.examDate, "11/12/2001 10:45 AM");
  EXPECT_EQ(DocumentTitle(info), "M\xc3\xbcLLER, J\xc3\xb6RG - 11/12/2001 10:45 AM");
}

TEST(ReportInfo, TitleWithAMissingText) {
  EXPECT_EQ(DocumentTitle({"DOE, JANE", "1", ""}), "DOE, JANE");
  EXPECT_EQ(DocumentTitle({"", "1", "01/01/2024"}), "01/01/2024");
  EXPECT_EQ(DocumentTitle({"", "1", ""}), "");
}

TEST(ReportInfo, ShortBytesAreRefused) {
  ReportInfo info;
  const Status s = ReadReportInfo(std::vector<uint8_t>(100, 0), info);
  EXPECT_EQ(s.kind(), StatusKind::kInvalidData);
  EXPECT_EQ(s.reason(), "too short to be a report");
}

}  // namespace
}  // namespace pelmora::exchange
