// SPDX-License-Identifier: Apache-2.0
// The invisible text layer of a PDF page: every text of the page's text in
// text render mode 3 over the page image, each at its cells, in a font
// without glyphs that maps every character code (the code page 437 byte as
// drawn) to Unicode. The font's advance is that of face 0 (30 pixels at the
// cell's 50 rows); the narrower faces are it scaled horizontally to their
// advance, so that every reader sees the same box: readers that guess a
// glyphless font's scale from the width of its 'm' find 0.6, the common one.
#pragma once
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <string>

#include "pelmora/render.h"

namespace pelmora::exchange {

// The content operators of the text layer, in the page's own frame (points,
// origin at the page's bottom-left corner), using the text font as /T0;
// empty for a page without text.
std::string TextLayerOperators(const PageText& text);

// The text font as an indirect object of pdf.
QPDFObjectHandle MakeTextFont(QPDF& pdf);

}  // namespace pelmora::exchange
