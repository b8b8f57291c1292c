// SPDX-License-Identifier: Apache-2.0
#include "archive/listing_order.h"

#include <QString>
#include <algorithm>

#include "archive/local_name.h"

namespace pelmora {

namespace {
bool Ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool ListingLess(std::string_view a, std::string_view b) {
  if (Ascii(a) && Ascii(b)) {
    // ASCII lower-cases and compares byte by byte just as its UTF-16 text does.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const char p = Lower(a[i]), q = Lower(b[i]);
      if (p != q) return p < q;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
  }
  const QString x = DecodeLocalName(a), y = DecodeLocalName(b);
  const int c = x.toLower().compare(y.toLower());
  return c != 0 ? c < 0 : x < y;
}

}  // namespace pelmora
