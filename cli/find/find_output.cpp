#include "find_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "archive/local_name.h"

namespace pelmora {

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

namespace {

// A name for JSON: bytes that are not UTF-8 as "\xHH", all else as it is.
QString JsonName(const QString& name) {
  QString out;
  for (const QChar c : name) {
    const int byte = RawNameByte(c.unicode());
    out += byte < 0 ? QString(c) : QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
  }
  return out;
}

}  // namespace

QByteArray FormatRow(const ResultRow& r) {
  const QString line = EscapeField(r.file) + QLatin1Char('\t') + EscapeField(r.name) + QLatin1Char('\t') +
                       EscapeField(r.id) + QLatin1Char('\t') + EscapeField(r.date) + QLatin1Char('\n');
  return line.toUtf8();
}

QByteArray FormatRows(const std::vector<ResultRow>& rows) {
  QByteArray out;
  for (const ResultRow& r : rows) out += FormatRow(r);
  return out;
}

QByteArray FormatRowsJson(const std::vector<ResultRow>& rows) {
  QJsonArray array;
  for (const ResultRow& r : rows) {
    array.append(QJsonObject{{"file", JsonName(r.file)}, {"name", r.name}, {"id", r.id}, {"date", r.date}});
  }
  return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

}  // namespace pelmora
