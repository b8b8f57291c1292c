// How pelmora-find writes its rows.
#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "archive/result_row.h"

namespace pelmora {

// One line per row: file, name, id, date, tab-separated (each field escaped
// by cli::EscapeField), UTF-8.
QByteArray FormatRows(const std::vector<ResultRow>& rows);

// A JSON array of objects with the members file, name, id and date.
QByteArray FormatRowsJson(const std::vector<ResultRow>& rows);

}  // namespace pelmora
