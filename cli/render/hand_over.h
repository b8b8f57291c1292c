// SPDX-License-Identifier: Apache-2.0
// pelmora-render hands a run with PDF or DICOM output to
// pelmora-render-documents, started from its own folder.
#pragma once

namespace pelmora::cli {

// Replaces this process with the documents program and the same arguments;
// returns (status 1, the reason said) only when that cannot be started.
int HandOverDocuments(char** argv);

}  // namespace pelmora::cli
