// SPDX-License-Identifier: Apache-2.0
#include "archive/local_name.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmora {
namespace {

// Latin-1 byte E9 becomes 0xDC00 + 0xE9 = U+DCE9. The bytes ED B2 80 would spell U+DC80, the very
// mark of a raw byte 80; refusing them as UTF-8 and marking each byte separately keeps the two
// names apart.
TEST(LocalNameTest, AnyBytesComeBackAndUtf8ReadsAsUtf8) {
  const struct {
    std::string bytes;
    QString text;
  } cases[] = {
      {"plain.kxr", "plain.kxr"},
      {"\xc3\xa9t\xc3\xa9", QString::fromUtf8("été")},
      {"\xf0\x9f\x98\x80", QString::fromUtf8("\xf0\x9f\x98\x80")},
      {"caf\xe9", QString("caf") + QChar(0xDCE9)},                       // Latin-1
      {"\x81\x82", QString() + QChar(0xDC81) + QChar(0xDC82)},            // code page 437
      {"\xc3", QString() + QChar(0xDCC3)},                                // cut short
      {"\xc0\x80", QString() + QChar(0xDCC0) + QChar(0xDC80)},            // overlong
      {"\xed\xb2\x80", QString() + QChar(0xDCED) + QChar(0xDCB2) + QChar(0xDC80)},  // a surrogate
      {"\xf4\x90\x80\x80", QString() + QChar(0xDCF4) + QChar(0xDC90) + QChar(0xDC80) + QChar(0xDC80)},
      {"a\xff" "b\xc3\xa9", QString("a") + QChar(0xDCFF) + QString::fromUtf8("bé")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const QString text = DecodeLocalName(c.bytes);
    EXPECT_EQ(text, c.text);
    // Without this way back, a decoded name could not open its file.
    EXPECT_EQ(EncodeLocalName(text).toStdString(), c.bytes);
  }
  EXPECT_EQ(RawNameByte(0xDCE9), 0xE9);
  EXPECT_EQ(RawNameByte(u'é'), -1);
}

}  // namespace
}  // namespace pelmora
