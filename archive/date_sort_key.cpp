// SPDX-License-Identifier: Apache-2.0
#include "archive/date_sort_key.h"

#include <QDate>
#include <QRegularExpression>

namespace pelmora {

namespace {

// At most k characters of d from index s; a negative s counts as 0, and an s
// at or past the end gives the empty text.
QString Sub(const QString& d, qsizetype s, qsizetype k) {
  if (s < 0) s = 0;
  if (s >= d.size()) return QString();
  return d.mid(s, k);
}

}  // namespace

QString MakeDateSortKey(const QString& d) {
  const QChar blank = QLatin1Char(' ');
  const QString day = Sub(d, 6, 4) + blank + Sub(d, 0, 2) + blank + Sub(d, 3, 2);
  const qsizetype e = d.indexOf(QLatin1Char(':'), 10);  // -1 also when d is shorter than 10
  // A date without a time: the day alone, a prefix of every key of that day.
  if (e == -1) return day;
  QString hour = Sub(d, e - 2, 2);
  const QString marker = Sub(d, e + 4, 2);
  const bool am = marker == QLatin1String("AM"), pm = marker == QLatin1String("PM");
  bool number = false;
  const int h = hour.trimmed().toInt(&number);
  // On a 12-hour clock 12 AM is midnight and 12 PM noon.
  if ((am || pm) && number && h >= 1 && h <= 12) {
    const int v = h % 12 + (pm ? 12 : 0);
    hour = QString::number(v / 10) + QString::number(v % 10);
  }
  return day + blank + hour + blank + Sub(d, e + 1, 2);
}

std::optional<QString> ParseDateBound(const QString& text) {
  static const QRegularExpression us(QStringLiteral("^([0-9]{2})/([0-9]{2})/([0-9]{4})\\z"));
  static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})\\z"));
  int y = 0, m = 0, d = 0;
  if (const auto match = us.match(text); match.hasMatch()) {
    m = match.captured(1).toInt();
    d = match.captured(2).toInt();
    y = match.captured(3).toInt();
  } else if (const auto match = iso.match(text); match.hasMatch()) {
    y = match.captured(1).toInt();
    m = match.captured(2).toInt();
    d = match.captured(3).toInt();
  } else {
    return std::nullopt;
  }
  if (!QDate::isValid(y, m, d)) return std::nullopt;
  return QStringLiteral("%1 %2 %3")
      .arg(y, 4, 10, QLatin1Char('0'))
      .arg(m, 2, 10, QLatin1Char('0'))
      .arg(d, 2, 10, QLatin1Char('0'));
}

bool DateKeyInRange(const QString& sortKey, const std::optional<QString>& from,
                    const std::optional<QString>& to) {
  if (!from && !to) return true;
  static const QRegularExpression datePart(QStringLiteral("^[0-9]{4} [0-9]{2} [0-9]{2}"));
  if (!datePart.match(sortKey).hasMatch()) return false;
  const QString date = sortKey.left(10);
  return (!from || date >= *from) && (!to || date <= *to);
}

}  // namespace pelmora
