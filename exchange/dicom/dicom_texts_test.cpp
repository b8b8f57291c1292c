// SPDX-License-Identifier: Apache-2.0
#include "exchange/dicom/dicom_texts.h"

#include <gtest/gtest.h>

namespace pelmora::exchange {
namespace {

TEST(DicomTexts, PersonNames) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"HARTMANN, WALTER J", "HARTMANN^WALTER^J"},
      {"OKONKWO, GRACE", "OKONKWO^GRACE"},
      {"  BRANDT ,  ELISE   M  ", "BRANDT^ELISE^M"},
      {"DE LA CRUZ, MARIA DEL MAR", "DE LA CRUZ^MARIA^DEL MAR"},
      {"LINE TEST", "LINE TEST"},              // no comma: as it stands
      {"A, B, C", "A, B, C"},                  // two commas: as it stands
      {", JANE", ", JANE"},                    // no family name
      {"DOE,", "DOE,"},                        // no given name
      {"BACK\\SLASH, X", "BACK SLASH^X"},      // would split the value
      {"SMITH^JOHN", "SMITH JOHN"},            // delimiters of DICOM's own
      {"A=B, C^D", "A B^C^D"},
      {"DOE\x7f, JO\tHN", "DOE^JO^HN"},        // DEL and other control characters
      {"\x7f^=\\", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DicomPersonName(c.text), c.name) << c.text;
}

TEST(DicomTexts, SingleValues) {
  EXPECT_EQ(DicomSingleValue("0048213-7"), "0048213-7");
  EXPECT_EQ(DicomSingleValue("12\\34"), "12 34");
  EXPECT_EQ(DicomSingleValue("12\x7f" "3\n4^="), "12 3 4^=");
  EXPECT_EQ(DicomSingleValue("E\x7f"), "E");  // a blank at the end would not come back from a reader
  EXPECT_EQ(DicomSingleValue("\\ 5 \t"), "5");
}

TEST(DicomTexts, ExamDates) {
  // Accepted forms come first, with both ends of the 12-hour clock: 12:00 AM is 000000 and 12:59
  // PM is 125900. The refused ones break one rule each, for instance hour 13 with PM, hour 0 with
  // AM, or a time without AM or PM.
  const struct {
    const char* text;
    bool ok;
    const char* date;
    const char* time;
  } cases[] = {
      {"11/12/2001 10:45 AM", true, "20011112", "104500"},
      {"03/04/1999 01:30 PM", true, "19990304", "133000"},
      {"11/12/2001 12:00 AM", true, "20011112", "000000"},
      {"11/12/2001 12:59 PM", true, "20011112", "125900"},
      {"1/2/2003 9:05:07 pm", true, "20030102", "210507"},
      {"01/01/2024", true, "20240101", ""},
      {"02/29/2000 08:00 AM", true, "20000229", "080000"},
      {"02/29/1900 08:00 AM", false, "", ""},
      {"02/30/2001 08:00 AM", false, "", ""},
      {"13/01/2001 08:00 AM", false, "", ""},
      {"11/12/01 10:45 AM", false, "", ""},
      {"11/12/2001 13:45 PM", false, "", ""},
      {"11/12/2001 00:45 AM", false, "", ""},
      {"11/12/2001 10:60 AM", false, "", ""},
      {"11/12/2001 10:45", false, "", ""},
      {"11/12/2001 10:45 AM x", false, "", ""},
      {"2001-11-12", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    // Filled beforehand, so that a refused text has to clear both to pass.
    std::string date = "x", time = "x";
    EXPECT_EQ(ParseExamDate(c.text, date, time), c.ok) << c.text;
    EXPECT_EQ(date, c.date) << c.text;
    EXPECT_EQ(time, c.time) << c.text;
  }
}

}  // namespace
}  // namespace pelmora::exchange
