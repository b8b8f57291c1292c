// SPDX-License-Identifier: Apache-2.0
// The sheet a PDF page is placed on.
#pragma once

namespace pelmora::exchange {

// The page's own size (8 x 10.5 inches, 576 x 756 points), or the page at
// 100% in the middle of a Letter (612 x 792) or A4 (595.28 x 841.89) sheet.
enum class Paper { Page, Letter, A4 };

}  // namespace pelmora::exchange
