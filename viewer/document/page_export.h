// SPDX-License-Identifier: Apache-2.0
// Helpers of Copy and Save As.
#pragma once
#include <QString>
#include <QStringList>

// The clipboard format of the packed page bitmap block.
inline constexpr const char* kPackedBitmapMime = "application/x-pelmora-dib";

// Save As filters: the report copy, the bitmap, PDF and PNG types (the one
// whose extension the last Save As chose, exactly, first), then all files.
QStringList SaveAsFilters(const QString& previousExt);
// The extension a filter's file type adds to a name typed without one;
// empty for "All Files".
QString FilterSuffix(const QString& filter);

// The text after the last dot of the file name; empty without a dot.
QString ExtensionOf(const QString& path);
// Whether ext chooses the Save As type whose filter lists type ("bmp",
// "pdf", "png", "kxr"): "bmp" and "kxr" exactly, "pdf" and "png" in any case.
bool ExtensionIs(const QString& ext, const char* type);
