// SPDX-License-Identifier: Apache-2.0
// libFuzzer entry for picture files: the first 36 bytes are a picture item
// (placement, skips, visible size, mirror mode), the rest is the picture file.
// The item is used as read, without the decoder's clamps, so the row decoders
// meet harder input than a report can give them. Only the picture list runs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "datafiles/data_file_store.h"
#include "engine/engine.h"
#include "primitives/picture.h"
#include "report/records.h"

using namespace pelmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kPictureItemSize || size - kPictureItemSize > 1u << 20) return 0;
  auto loop = std::make_unique<RowLoop>();
  DataFileStore store;
  PictureItem item = ReadPictureItem(data);
  std::strcpy(item.name, "FUZZ.GPH");

  // The picture reaches the decoder through the store, as built-in bytes.
  DataFileEntry entry{};
  std::strcpy(entry.name, "FUZZ.GPH");
  entry.data = data + kPictureItemSize;
  entry.size = static_cast<uint32_t>(size - kPictureItemSize);
  entry.fromResource = true;
  store.first = store.last = &entry;

  ObjectList& list = loop->lists[kPictureList];
  list.items = NewObjectList(1);
  list.count = 1;
  CreatePictureObject(list, 0, item, store);
  ResetListCursors(*loop);
  for (int16_t row = 0; row < kPageHeight; ++row) RenderRow(*loop, row);
  FreeObjectList(list.items);
  store.first = store.last = nullptr;
  return 0;
}
