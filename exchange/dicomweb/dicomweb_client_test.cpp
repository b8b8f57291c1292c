// SPDX-License-Identifier: Apache-2.0
#include "exchange/dicomweb/dicomweb_client.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace pelmora::exchange {
namespace {

TEST(DicomWeb, StowAnswers) {
  // Two stored, one refused with reason 0xA700 (42752), as a JSON object.
  const std::string answer = R"({
    "00081190": {"vr": "UR", "Value": ["http://x/studies/1"]},
    "00081198": {"vr": "SQ", "Value": [{"00081150": {"vr": "UI", "Value": ["1.2"]},
                                         "00081155": {"vr": "UI", "Value": ["2.25.3"]},
                                         "00081197": {"vr": "US", "Value": [42752]}}]},
    "00081199": {"vr": "SQ", "Value": [{"00081155": {"vr": "UI", "Value": ["2.25.1"]}},
                                       {"00081155": {"vr": "UI", "Value": ["2.25.2"]}}]}})";
  StowAnswer parsed;
  ASSERT_TRUE(ParseStowAnswer(answer, parsed));
  EXPECT_EQ(parsed.stored, (std::set<std::string>{"2.25.1", "2.25.2"}));
  ASSERT_EQ(parsed.failed.size(), 1u);
  EXPECT_EQ(parsed.failed[0], (std::pair<std::string, int>{"2.25.3", 42752}));
  // The same in an array of one; nothing at all; not JSON.
  ASSERT_TRUE(ParseStowAnswer("[" + answer + "]", parsed));
  EXPECT_EQ(parsed.stored.size(), 2u);
  ASSERT_TRUE(ParseStowAnswer("{}", parsed));
  EXPECT_TRUE(parsed.stored.empty() && parsed.failed.empty());
  EXPECT_FALSE(ParseStowAnswer("<html>busy</html>", parsed));
  EXPECT_FALSE(ParseStowAnswer("[1, 2]", parsed));
}

TEST(DicomWeb, QidoAnswers) {
  std::set<std::string> uids;
  ASSERT_TRUE(ParseQidoInstances(R"([{"00080018": {"vr": "UI", "Value": ["2.25.1"]}},
                                     {"00080018": {"vr": "UI", "Value": ["2.25.2"]}, "0020000D": {"vr": "UI"}},
                                     {"00100010": {"vr": "PN"}}])",
                                 uids));
  EXPECT_EQ(uids, (std::set<std::string>{"2.25.1", "2.25.2"}));
  ASSERT_TRUE(ParseQidoInstances("", uids));  // 204 No Content
  EXPECT_TRUE(uids.empty());
  EXPECT_FALSE(ParseQidoInstances("{\"error\": 1}", uids));
}

TEST(DicomWeb, SettingsThatCannotBeUsed) {
  struct Case {
    std::string url, ca, token, basic;
    const char* error;  // nullptr: usable
  } const cases[] = {
      {"https://pacs.example.org/dicom-web", "", "t", "", nullptr},
      {"http://127.0.0.1:8042/dicom-web", "", "", "", nullptr},
      {"http://pacs.example.org/dicom-web", "", "t", "", "credentials go only over https://"},
      {"http://pacs.example.org/dicom-web", "", "", "u:p", "credentials go only over https://"},
      {"http://pacs.example.org/dicom-web", "ca.pem", "", "", "--ca goes with an https:// URL"},
      {"ftp://pacs.example.org/", "", "", "", "--stow takes an http:// or https:// URL"},
      {"https:///dicom-web", "", "", "", "has no host"},
  };
  for (const Case& c : cases) {
    DicomWebSettings s;
    s.url = c.url;
    s.caFile = c.ca;
    s.bearerToken = c.token;
    s.basicCredentials = c.basic;
    const Status status = CheckDicomWebSettings(s);
    if (!c.error) {
      EXPECT_TRUE(status.ok()) << c.url << ": " << status.reason();
    } else {
      EXPECT_NE(status.reason().find(c.error), std::string::npos) << c.url << ": " << status.reason();
    }
  }
}

TEST(DicomWeb, CredentialsFromAFileOrTheEnvironment) {
  const std::string folder = ::testing::TempDir();
  const std::string token = folder + "/pelmora-token", basic = folder + "/pelmora-basic", empty = folder + "/pelmora-empty";
  std::ofstream(token) << "  abc.def.ghi \r\nsecond line ignored\n";
  std::ofstream(basic) << "user:pass word\n";
  std::ofstream(empty) << "\n";
  ::unsetenv("PELMORA_STOW_TOKEN");
  ::unsetenv("PELMORA_STOW_BASIC");
  DicomWebSettings s;
  ASSERT_TRUE(ReadDicomWebCredentials(token, "", s).ok());
  EXPECT_EQ(s.bearerToken, "abc.def.ghi");
  ASSERT_TRUE(ReadDicomWebCredentials("", basic, s).ok());
  EXPECT_EQ(s.basicCredentials, "user:pass word");
  EXPECT_TRUE(s.bearerToken.empty());
  EXPECT_NE(ReadDicomWebCredentials(empty, "", s).reason().find("is empty"), std::string::npos);
  EXPECT_NE(ReadDicomWebCredentials(folder + "/missing", "", s).reason().find("cannot read the token file"),
            std::string::npos);
  EXPECT_NE(ReadDicomWebCredentials(token, basic, s).reason().find("use one"), std::string::npos);
  // Without files, the environment; a file wins over it.
  ::setenv("PELMORA_STOW_BASIC", "env:secret", 1);
  ASSERT_TRUE(ReadDicomWebCredentials("", "", s).ok());
  EXPECT_EQ(s.basicCredentials, "env:secret");
  ASSERT_TRUE(ReadDicomWebCredentials(token, "", s).ok());
  EXPECT_TRUE(s.basicCredentials.empty());
  ::setenv("PELMORA_STOW_BASIC", "no-colon", 1);
  EXPECT_NE(ReadDicomWebCredentials("", "", s).reason().find("user:password"), std::string::npos);
  ::unsetenv("PELMORA_STOW_BASIC");
}

TEST(DicomWeb, HttpFailuresAreClassified) {
  const struct {
    long http;
    StatusKind kind;
  } cases[] = {{401, StatusKind::kRefused},     {403, StatusKind::kRefused},     {404, StatusKind::kRefused},
               {415, StatusKind::kRefused},     {408, StatusKind::kUnavailable}, {429, StatusKind::kUnavailable},
               {500, StatusKind::kUnavailable}, {503, StatusKind::kUnavailable}};
  for (const auto& c : cases) EXPECT_EQ(HttpFailure("u", c.http, "").kind(), c.kind) << c.http;
  EXPECT_NE(HttpFailure("https://a/b", 401, "").reason().find("credentials"), std::string::npos);
}

// A port nothing listens on: the archive cannot be reached now.
TEST(DicomWeb, AClosedPortIsUnavailable) {
  DicomWebSettings s;
  s.url = "http://127.0.0.1:9/dicom-web";
  s.timeoutSeconds = 5;
  DicomWebClient client(s);
  std::set<std::string> uids;
  const Status status = client.FindInstances("1.2.3", uids);
  EXPECT_EQ(status.kind(), StatusKind::kUnavailable) << status.reason();
  EXPECT_NE(status.reason().find("cannot reach the archive at http://127.0.0.1:9/dicom-web"), std::string::npos)
      << status.reason();
  client.Cancel();
  EXPECT_EQ(client.FindInstances("1.2.3", uids).kind(), StatusKind::kInterrupted);
}

}  // namespace
}  // namespace pelmora::exchange
