// SPDX-License-Identifier: Apache-2.0
#include "cli/common/fields.h"

#include <gtest/gtest.h>

namespace pelmora::cli {
namespace {

TEST(EscapeField, EachFieldStaysOneFieldOfOneLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"tab\tand\nline\r", "tab\\x09and\\x0aline\\x0d"},
      {"back\\slash", "back\\\\slash"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},              // UTF-8 stays
      {"caf\xe9", "caf\\xe9"},                     // a byte that is not UTF-8
      {"a\xe2\x80\xae" "b", "a\\u202eb"},          // RIGHT-TO-LEFT OVERRIDE shown as its code
      {"\xc2\x85", "\\x85"},                       // a C1 control
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(EscapeField(bytes), want) << bytes;
}

}  // namespace
}  // namespace pelmora::cli
