// SPDX-License-Identifier: Apache-2.0
// File names as the file system spells them, carried in a QString without
// loss. Names are UTF-8; a byte that is not part of valid UTF-8 (names copied
// from systems with Latin-1 or code page 437 names) becomes the lone
// surrogate U+DC80 + (byte - 0x80), so that encoding the text gives back the
// very bytes, which no valid UTF-8 name can produce.
#pragma once
#include <QByteArray>
#include <QString>
#include <string_view>

namespace pelmora {

QString DecodeLocalName(std::string_view bytes);
QByteArray EncodeLocalName(const QString& name);

// The byte a character of DecodeLocalName stands for, or -1 for an ordinary character.
inline int RawNameByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF ? c - 0xDC00 : -1; }

}  // namespace pelmora
