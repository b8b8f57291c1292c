// SPDX-License-Identifier: Apache-2.0
#include "exchange/derived_uid.h"

#include <gtest/gtest.h>

namespace pelmora::exchange {
namespace {

TEST(DerivedUid, Sha256OfKnownText) {
  EXPECT_EQ(HexDigest(Sha256("abc", 3)), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(DerivedUid, FieldsAreSeparatedByTheirLengths) {
  FieldHasher h;
  // Both splits feed the bytes "abc"; plain concatenation would give them one digest.
  const Sha256Digest split1 = h.Add("ab").Add("c").Finish();
  const Sha256Digest split2 = h.Add("a").Add("bc").Finish();
  const Sha256Digest again = h.Add("ab").Add("c").Finish();
  EXPECT_NE(split1, split2);
  EXPECT_EQ(split1, again);  // Finish starts a new hash
}

TEST(DerivedUid, DecimalOfTheFirst128Bits) {
  struct Case {
    uint8_t fill;
    uint8_t last;  // byte 15
    const char* uid;
  };
  const Case cases[] = {
      {0x00, 0x00, "2.25.0"},
      {0x00, 0x01, "2.25.1"},
      {0x00, 0xff, "2.25.255"},
      {0xff, 0xff, "2.25.340282366920938463463374607431768211455"},
  };
  for (const Case& c : cases) {
    Sha256Digest d;
    d.fill(c.fill);
    d[15] = c.last;
    for (size_t i = 16; i < d.size(); ++i) d[i] = 0x5a;  // bytes past 16 do not count
    EXPECT_EQ(UidFromDigest(d), c.uid);
  }
  Sha256Digest d{};
  // The lone 1 sits in the first of 16 bytes, so the expected value shows that byte 0 is the most
  // significant: read the other way round it would be 1.
  d[0] = 0x01;  // 2^120
  EXPECT_EQ(UidFromDigest(d), "2.25.1329227995784915872903807060280344576");
}

}  // namespace
}  // namespace pelmora::exchange
