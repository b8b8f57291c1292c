// SPDX-License-Identifier: Apache-2.0
#include "cli/common/fields.h"

#include "archive/local_name.h"

namespace pelmora::cli {

QString EscapeField(const QString& text) {
  QString out;
  out.reserve(text.size());
  const auto hex = [&out](const char* prefix, char32_t value, int digits) {
    out += QLatin1String(prefix) + QStringLiteral("%1").arg(uint(value), digits, 16, QLatin1Char('0'));
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    char32_t code = u;
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      code = QChar::surrogateToUcs4(u, text[i + 1].unicode());
    if (u == '\\') {
      out += QLatin1String("\\\\");
    } else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) {
      hex("\\x", u, 2);
    } else if (const int byte = RawNameByte(u); byte >= 0) {
      hex("\\x", char32_t(byte), 2);  // a byte of a name that is not UTF-8
    } else if (QChar::category(code) == QChar::Other_Format || QChar::isSurrogate(code)) {
      // Invisible characters that reorder or hide text (a right-to-left
      // override, say) and stray surrogates are shown as their code.
      code > 0xFFFF ? hex("\\U", code, 8) : hex("\\u", code, 4);
    } else {
      out += QStringView(text).sliced(i, code > 0xFFFF ? 2 : 1);
    }
    if (code > 0xFFFF) ++i;
  }
  return out;
}

std::string EscapeField(std::string_view bytes) { return EscapeField(DecodeLocalName(bytes)).toStdString(); }

}  // namespace pelmora::cli
