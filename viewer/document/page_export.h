// Helpers of Copy and Save As.
#pragma once
#include <QString>
#include <QStringList>

// The clipboard format of the packed page bitmap block.
inline constexpr const char* kPackedBitmapMime = "application/x-pelmora-dib";

// Save As filters: the bitmap filter first only when the last Save As chose
// exactly "bmp".
QStringList SaveAsFilters(const QString& previousExt);

// The text after the last dot of the file name; empty without a dot.
QString ExtensionOf(const QString& path);
