// SPDX-License-Identifier: Apache-2.0
// The page's text as plain text and JSON.
#include "page/page_text_files.h"

#include <gtest/gtest.h>

#include "support/report_writer.h"

namespace pelmora::page {
namespace {

PageText TextOf(const std::vector<uint8_t>& file) {
  PageText text;
  EXPECT_EQ(ReadPageText(text, file.data(), static_cast<uint32_t>(file.size()), DataFolders{}), kStatusOk);
  return text;
}

TEST(PageTextFiles, JsonHasEveryTextWithItsRunsAndLines) {
  testing::ReportWriter w;
  w.SetPatientName("M\x81LLER \"Q\"");
  w.AddText(40, 500, 0x1C | 0x01 | 0x40, "A\x03" "B\\");
  const std::string json = PageTextJson(TextOf(w.Build()), "r\xFF.kxr");
  EXPECT_EQ(json,
            "{\"version\":1,\"report\":\"r\xEF\xBF\xBD.kxr\",\"page\":{\"width\":2400,\"height\":3150,\"dpi\":300},\n"
            "\"texts\":[\n"
            "{\"kind\":\"head\",\"x\":0,\"y\":0,\"width\":330,\"height\":50,\"charX\":0,\"advance\":30,\"face\":0,"
            "\"bold\":false,\"underline\":false,\"line\":0,\"text\":\"     Name: \",\"runs\":[{\"start\":0,\"length\":11,"
            "\"colour\":7,\"text\":\"     Name: \"}]},\n"
            "{\"kind\":\"head\",\"x\":330,\"y\":0,\"width\":300,\"height\":50,\"charX\":330,\"advance\":30,\"face\":0,"
            "\"bold\":false,\"underline\":false,\"line\":0,\"text\":\"M\xC3\xBCLLER \\\"Q\\\"\",\"runs\":[{\"start\":0,"
            "\"length\":10,\"colour\":7,\"text\":\"M\xC3\xBCLLER \\\"Q\\\"\"}]},\n"
            "{\"kind\":\"item\",\"x\":40,\"y\":500,\"width\":75,\"height\":50,\"charX\":40,\"advance\":25,\"face\":1,"
            "\"bold\":false,\"underline\":true,\"line\":1,\"text\":\"AB\\\\\",\"runs\":[{\"start\":0,\"length\":1,"
            "\"colour\":7,\"text\":\"A\"},{\"start\":1,\"length\":2,\"colour\":3,\"text\":\"B\\\\\"}]}],\n"
            "\"lines\":[\n"
            "{\"top\":0,\"bottom\":49,\"firstText\":0,\"textCount\":2,\"text\":\"     Name: M\xC3\xBCLLER \\\"Q\\\"\"},\n"
            "{\"top\":500,\"bottom\":549,\"firstText\":2,\"textCount\":1,\"text\":\"AB\\\\\"}]}\n");
  EXPECT_EQ(PageTextPlain(TextOf(w.Build())), "     Name: M\xC3\xBCLLER \"Q\"\nAB\\\n");
}

TEST(PageTextFiles, JsonStringsAreValidUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"tab\tnew\nline", "\"tab\\u0009new\\u000aline\""},
      {"\xC3\xA9\xE2\x95\x94\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x95\x94\xF0\x9F\x98\x80\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},                  // cut short
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // overlong
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(JsonString(in), want) << in;
}

}  // namespace
}  // namespace pelmora::page
