// SPDX-License-Identifier: Apache-2.0
#include "find_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "archive/local_name.h"
#include "cli/common/fields.h"

namespace pelmora {

using cli::EscapeField;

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

bool HasRawBytes(const QString& name) {
  for (const QChar c : name)
    if (RawNameByte(c.unicode()) >= 0) return true;
  return false;
}

}  // namespace

QString PathPrefix(const QString& archive) {
  return archive.isEmpty() || archive.endsWith(QLatin1Char('/')) ? archive : archive + QLatin1Char('/');
}

QByteArray FormatRow(const ResultRow& r, const QString& prefix) {
  QString line = EscapeField(prefix + r.file) + QLatin1Char('\t') + EscapeField(r.name) + QLatin1Char('\t') +
                 EscapeField(r.id) + QLatin1Char('\t') + EscapeField(r.date);
  if (!r.textLine.isEmpty()) line += QLatin1Char('\t') + EscapeField(r.textLine);
  return (line + QLatin1Char('\n')).toUtf8();
}

QByteArray FormatRows(const std::vector<ResultRow>& rows, const QString& prefix) {
  QByteArray out;
  for (const ResultRow& r : rows) out += FormatRow(r, prefix);
  return out;
}

QByteArray FormatPathNull(const ResultRow& r, const QString& prefix) {
  return EncodeLocalName(prefix + r.file) + '\0';
}

QByteArray FormatPathsNull(const std::vector<ResultRow>& rows, const QString& prefix) {
  QByteArray out;
  for (const ResultRow& r : rows) out += FormatPathNull(r, prefix);
  return out;
}

QByteArray FormatRowsJson(const std::vector<ResultRow>& rows, const QString& prefix) {
  QJsonArray array;
  for (const ResultRow& r : rows) {
    const QString path = prefix + r.file;
    QJsonObject row{{"file", JsonName(path)}, {"name", r.name}, {"id", r.id}, {"date", r.date}};
    if (!r.textLines.empty()) {
      QJsonArray lines;
      for (const TextLineMatch& l : r.textLines) {
        QJsonArray matches;
        for (const TextMatch& m : l.matches)
          matches.append(QJsonObject{{"word", m.word}, {"start", m.start}, {"length", m.length},
                                     {"text", l.text.mid(m.start, m.length)}});
        lines.append(QJsonObject{{"line", l.line}, {"text", l.text}, {"matches", matches}});
      }
      row.insert("text", lines);
    }
    // "file" cannot tell a byte that is not UTF-8 from a name that holds the
    // text "\xHH": the name's own bytes come with it then.
    if (HasRawBytes(path))
      row.insert("file_base64", QString::fromLatin1(EncodeLocalName(path).toBase64()));
    array.append(row);
  }
  return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

}  // namespace pelmora
