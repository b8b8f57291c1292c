// SPDX-License-Identifier: Apache-2.0
#include "cli/send/send_options.h"

#include <gtest/gtest.h>

namespace pelmora::cli {
namespace {

// Complete but for an input, so each valid case must add one.
const std::vector<std::string> kNeeded = {"--host", "pacs", "--port", "104", "--called-aet", "ARCHIVE"};

// Appends after the required options, so a repeated option such as "--port" is read last.
std::vector<std::string> With(std::vector<std::string> more) {
  std::vector<std::string> args = kNeeded;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(SendOptions, ReadsEveryOption) {
  const ParsedSendOptions p =
      ParseSendOptions(With({"--calling-aet", "WS1", "--dicom=pdf", "--colour", "palette", "--recursive", "-j", "4", "--journal", "j.db",
                             "--tls", "--ca", "ca.pem", "--cert", "c.pem", "--key", "c.key", "--tls-server-name", "pacs.example.org",
                             "--verify", "none", "--retries", "0",
                             "--retry-wait", "0.5", "--timeout", "9", "-q", "--log-level=debug", "archive", "--",
                             "-odd.kxr"}));
  ASSERT_EQ(p.error, "");
  const SendOptions& o = p.options;
  EXPECT_EQ(o.host, "pacs");
  EXPECT_EQ(o.port, 104);
  EXPECT_EQ(o.calledAet, "ARCHIVE");
  EXPECT_EQ(o.callingAet, "WS1");
  EXPECT_TRUE(o.kind == exchange::DicomKind::Pdf && o.palette && o.recursive && o.tls && o.quiet);
  EXPECT_FALSE(ParseSendOptions(With({"a"})).options.palette);  // RGB unless asked
  EXPECT_EQ(o.associations, 4);
  EXPECT_EQ(o.journal, "j.db");
  EXPECT_EQ(o.ca + o.cert + o.key, "ca.pemc.pemc.key");
  EXPECT_EQ(SendTls(o).serverName, "pacs.example.org");
  EXPECT_EQ(o.verify, exchange::VerifyMode::kNone);
  EXPECT_EQ(o.retries, 0);
  EXPECT_DOUBLE_EQ(o.retryWait, 0.5);
  EXPECT_EQ(o.timeout, 9);
  EXPECT_EQ(o.logLevel, "debug");
  EXPECT_EQ(ParseSendOptions(With({"-v", "a"})).options.logLevel, "info");
  EXPECT_EQ(ParseSendOptions(With({"-j8", "a"})).options.associations, 8);
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"archive", "-odd.kxr"}));
}

TEST(SendOptions, UsageErrorsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--host", "pacs", "--port", "104", "archive"}, "--called-aet are needed"},
      {With({}), "no archive folder or report named"},
      {With({"--port", "0", "a"}), "--port takes a number from 1 to 65535: 0"},
      {With({"--port", "104x", "a"}), "--port takes"},
      {With({"--called-aet", "SEVENTEEN_LETTERS", "a"}), "--called-aet takes 1 to 16"},
      {With({"--calling-aet", "A\\B", "a"}), "--calling-aet takes"},
      {With({"--dicom", "png", "a"}), "--dicom takes image or pdf: png"},
      {With({"--verify", "echo", "a"}), "--verify takes find, commit or none: echo"},
      {With({"--verify", "commit", "a"}), "--verify commit and --commit-port P go together"},
      {With({"--tls-server-name", "pacs", "a"}), "go with --tls"},
      {With({"--colour", "grey", "a"}), "--colour takes rgb or palette: grey"},
      {With({"-j", "0", "a"}), "-j takes a number from 1 to 64: 0"},
      {With({"--tls", "a"}), "--tls needs --ca FILE"},
      {With({"--ca", "ca.pem", "a"}), "go with --tls"},
      {With({"--tls", "--ca", "ca.pem", "--cert", "c.pem", "a"}), "--cert and --key go together"},
      {With({"--retry-wait", "-1", "a"}), "--retry-wait takes seconds"},
      {With({"--frobnicate", "a"}), "unknown option '--frobnicate'"},
      {With({"a", "--journal"}), "option '--journal' needs a value"},
      {With({"--recursive=yes", "a"}), "option '--recursive' takes no value"},
      {With({"--log-level", "loud", "a"}), "--log-level takes fatal, error, warn, info, debug or trace: loud"},
  };
  for (const Case& c : cases) {
    const ParsedSendOptions p = ParseSendOptions(c.args);
    EXPECT_NE(p.error.find(c.error), std::string::npos) << c.error << " <- " << p.error;
  }
}

}  // namespace
}  // namespace pelmora::cli
