// SPDX-License-Identifier: Apache-2.0
// How the journal names a report: its absolute path with every link
// resolved, so that a report reached through a link, found by a folder walk
// or named on a command line is one row. Both front ends resolve here.
#pragma once
#include <string>

#include "base/status.h"

namespace pelmora::exchange {

// real: path resolved (the file must exist); on failure the system's reason.
Status JournalPath(const std::string& path, std::string& real);

}  // namespace pelmora::exchange
