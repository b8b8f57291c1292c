// Placeholder until the data file store lands.
#include "datafiles/data_file_store.h"

namespace pelmora {
bool FindDataFile(DataFileStore&, ByteStream&, const char*) { return false; }
void ReleaseDataFiles(DataFileStore& store) { store.first = store.last = nullptr; }
const BuiltinDataFile* FindBuiltinDataFile(const char*) { return nullptr; }
}  // namespace pelmora
