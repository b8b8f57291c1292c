// SPDX-License-Identifier: Apache-2.0
// The one escaping of a field of the tab-separated outputs of the tools.
#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace pelmora::cli {

// A text for one tab-separated field: backslash becomes "\\" and every
// control character (tab and line breaks included) "\xHH", so that each row
// stays one line with its fields. A byte of a file name that is not UTF-8
// (see archive/local_name.h) is "\xHH" too; format characters (U+202E
// RIGHT-TO-LEFT OVERRIDE and the other invisible ones) are "\uHHHH" or
// "\UHHHHHHHH".
QString EscapeField(const QString& text);

// The same for bytes (UTF-8 where they are valid), as UTF-8.
std::string EscapeField(std::string_view bytes);

}  // namespace pelmora::cli
