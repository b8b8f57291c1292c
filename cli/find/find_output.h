// How pelmora-find writes its rows.
#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "archive/result_row.h"

namespace pelmora {

// A text for one tab-separated field: backslash becomes "\\" and every
// control character (tab and line breaks included) "\xHH", so that each row
// stays one line of exactly four fields. A byte of a file name that is not
// UTF-8 is "\xHH" too; format characters (U+202E RIGHT-TO-LEFT OVERRIDE and
// the other invisible ones) are "\uHHHH" or "\UHHHHHHHH".
QString EscapeField(const QString& text);

// One line per row: file, name, id, date, tab-separated, UTF-8.
QByteArray FormatRow(const ResultRow& row);
QByteArray FormatRows(const std::vector<ResultRow>& rows);

// A JSON array of objects with the members file, name, id and date.
QByteArray FormatRowsJson(const std::vector<ResultRow>& rows);

}  // namespace pelmora
