// SPDX-License-Identifier: Apache-2.0
#include "archive/local_name.h"

#include <algorithm>

namespace pelmora {

namespace {

// The length of the valid UTF-8 sequence at the start of s, or 0.
size_t Utf8SequenceLength(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b = byte(0);
  size_t length;
  char32_t code;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    code = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    code = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    code = b & 0x07;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace

QString DecodeLocalName(std::string_view bytes) {
  QString name;
  name.reserve(static_cast<qsizetype>(bytes.size()));
  size_t valid = 0;  // start of the run of valid bytes not yet decoded
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = Utf8SequenceLength(bytes.substr(i));
    if (length > 0) {
      i += length;
      continue;
    }
    name += QString::fromUtf8(bytes.data() + valid, static_cast<qsizetype>(i - valid));
    name += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i])));
    valid = ++i;
  }
  name += QString::fromUtf8(bytes.data() + valid, static_cast<qsizetype>(bytes.size() - valid));
  return name;
}

QByteArray EncodeLocalName(const QString& name) {
  const auto raw = [](QChar c) { return RawNameByte(c.unicode()) >= 0; };
  if (std::none_of(name.begin(), name.end(), raw)) return name.toUtf8();
  QByteArray bytes;
  qsizetype run = 0;  // start of the run of ordinary characters not yet encoded
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (!raw(name[i])) continue;
    bytes += QStringView(name).sliced(run, i - run).toUtf8();
    bytes += static_cast<char>(RawNameByte(name[i].unicode()));
    run = i + 1;
  }
  bytes += QStringView(name).sliced(run).toUtf8();
  return bytes;
}

}  // namespace pelmora
