// SPDX-License-Identifier: Apache-2.0
// The order in which the archive walk takes the entries of a folder.
#pragma once
#include <string_view>

namespace pelmora {

// Whether the entry named a (its bytes as the file system spells them) comes
// before the one named b: by the names lower-cased, compared by UTF-16 code
// units, and names that differ only in case by their exact text. The order
// of ArchiveWalker's listing and of the search results' File column.
bool ListingLess(std::string_view a, std::string_view b);

}  // namespace pelmora
