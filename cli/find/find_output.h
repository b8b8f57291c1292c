// SPDX-License-Identifier: Apache-2.0
// How pelmora-find writes its rows.
#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "archive/result_row.h"

namespace pelmora {

// What goes before each row's file, so that the printed path starts with the
// ARCHIVE argument as given and works from the current folder (as find
// prints it): the argument with "/" added, "" for the current folder.
QString PathPrefix(const QString& archive);

// One line per row: file, name, id, date and, with a text criterion, the
// first matching line of the page's text, tab-separated (each field escaped
// by cli::EscapeField), UTF-8.
QByteArray FormatRow(const ResultRow& row, const QString& prefix);
QByteArray FormatRows(const std::vector<ResultRow>& rows, const QString& prefix);

// The paths alone, each ended by a NUL, in the file system's own bytes (for
// xargs -0).
QByteArray FormatPathNull(const ResultRow& row, const QString& prefix);
QByteArray FormatPathsNull(const std::vector<ResultRow>& rows, const QString& prefix);

// A JSON array of objects with the members file, name, id and date, and
// with a text criterion text: the lines of the page's text that hold a
// match (line: its index in reading order, text, and matches: word, the
// index of the criterion's word; start and length, in characters of the
// line; text, what matched). A path
// that is not UTF-8 has its bytes of that kind as the text "\xHH" in file,
// and its exact bytes in base64 in file_base64 (only then).
QByteArray FormatRowsJson(const std::vector<ResultRow>& rows, const QString& prefix);

}  // namespace pelmora
