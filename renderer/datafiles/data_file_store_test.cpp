// SPDX-License-Identifier: Apache-2.0
#include "datafiles/data_file_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "support/temp_folder.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// A graphic folder and a program folder of its own for every test.
class DataFileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "graphic");
    fs::create_directories(root_ / "program");
    graphic_ = (root_ / "graphic").string();
    program_ = (root_ / "program").string();
    store_.graphicFolder = &graphic_;
    store_.programFolder = &program_;
  }
  void TearDown() override {
    ReleaseDataFiles(store_);
  }

  void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  void InGraphic(const std::string& name, const std::string& bytes) { Write(root_ / "graphic" / name, bytes); }
  void InProgram(const std::string& name, const std::string& bytes) { Write(root_ / "program" / name, bytes); }

  // The bytes found for name, or "<none>"; the stream must be untouched then.
  std::string Find(const char* name) {
    ByteStream s{reinterpret_cast<const uint8_t*>("x"), 7, 9};
    if (!FindDataFile(store_, s, name)) {
      EXPECT_EQ(s.position, 7u);
      EXPECT_EQ(s.end, 9u);
      return "<none>";
    }
    EXPECT_EQ(s.position, 0u);
    return std::string(reinterpret_cast<const char*>(s.base), s.end);
  }
  int Entries() const {
    int n = 0;
    for (const DataFileEntry* e = store_.first; e; e = e->next) ++n;
    return n;
  }

  testing::TempFolder folder_{"pelmora-store"};
  const fs::path& root_ = folder_.path();
  std::string graphic_, program_;
  DataFileStore store_;
};

std::string Builtin(const char* name) {
  const BuiltinDataFile* b = FindBuiltinDataFile(name);
  return b ? std::string(reinterpret_cast<const char*>(b->data), b->size) : "<no built-in copy>";
}

TEST_F(DataFileStoreTest, GraphicFolderThenProgramFolderThenBuiltInCopy) {
  const struct {
    const char* label;
    const char* name;
    const char* graphic;  // file written under this name into the graphic folder, or null
    const char* program;
    std::string expected;
  } cases[] = {
      {"graphic first", "cournor.fnt", "cournor.fnt", "cournor.fnt", "from graphic"},
      {"program second", "cournor.fnt", nullptr, "cournor.fnt", "from program"},
      {"built-in last", "cournor.fnt", nullptr, nullptr, Builtin("COURNOR.FNT")},
      {"a file without a built-in copy", "extra.gph", nullptr, "extra.gph", "from program"},
      {"nowhere", "extra.gph", nullptr, nullptr, "<none>"},
      {"file name differing in case", "cournor.fnt", nullptr, "COURNOR.FNT", "from program"},
      {"upper-case lookup of a lower-case file", "EXTRA.GPH", "extra.gph", nullptr, "from graphic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const char* folder : {"graphic", "program"}) {
      fs::remove_all(root_ / folder);
      fs::create_directories(root_ / folder);
    }
    if (c.graphic) InGraphic(c.graphic, "from graphic");
    if (c.program) InProgram(c.program, "from program");
    EXPECT_EQ(Find(c.name), c.expected);
    ReleaseDataFiles(store_);
  }
}

TEST_F(DataFileStoreTest, MissingOrEmptyFoldersAreSkipped) {
  const std::string empty, missing = (root_ / "absent").string();
  for (const std::string* folder : {static_cast<const std::string*>(nullptr), &empty, &missing}) {
    store_.graphicFolder = folder;
    store_.programFolder = folder;
    EXPECT_EQ(Find("compbld.fnt"), Builtin("COMPBLD.FNT"));
    EXPECT_EQ(Find("extra.gph"), "<none>");
    ReleaseDataFiles(store_);
  }
}

// A render sees each folder as it was at its first lookup; the next render
// reads it again.
TEST_F(DataFileStoreTest, FoldersAreReadOncePerRender) {
  EXPECT_EQ(Find("extra.gph"), "<none>");
  InGraphic("EXTRA.GPH", "added");
  EXPECT_EQ(Find("extra.gph"), "<none>");
  ReleaseDataFiles(store_);
  EXPECT_EQ(Find("extra.gph"), "added");
}

// Only regular files count: a folder (or a pipe, which would block) of
// that name in the graphic folder is passed over.
TEST_F(DataFileStoreTest, AFolderOfThatNameIsNotAFile) {
  fs::create_directories(root_ / "graphic" / "cournor.fnt");
  InProgram("cournor.fnt", "from program");
  EXPECT_EQ(Find("cournor.fnt"), "from program");
}

TEST_F(DataFileStoreTest, NamesWithAFolderPartNeverReachTheFolders) {
  Write(root_ / "secret.gph", "outside");
  fs::create_directories(root_ / "graphic" / "sub");
  InGraphic("sub/pic.gph", "in a subfolder");
  for (const char* name : {"../secret.gph", "sub/pic.gph", "sub\\pic.gph", "C:pic.gph", ".", "..", ""}) {
    EXPECT_EQ(Find(name), "<none>") << name;
  }
  ByteStream s{};
  EXPECT_FALSE(FindDataFile(store_, s, nullptr));
  EXPECT_EQ(Entries(), 0);
}

// Within one render a name is read once, whatever its case; after the
// release the store is empty and the next lookup reads the file anew.
TEST_F(DataFileStoreTest, OneEntryPerNameUntilReleased) {
  InGraphic("HDRLOGO.GPH", "first");
  EXPECT_EQ(Find("HDRLOGO.GPH"), "first");
  InGraphic("HDRLOGO.GPH", "changed");
  EXPECT_EQ(Find("hdrlogo.gph"), "first");
  EXPECT_EQ(Find("HdrLogo.Gph"), "first");
  EXPECT_EQ(Find("gothnor.fnt"), Builtin("GOTHNOR.FNT"));
  EXPECT_EQ(Find("GOTHNOR.FNT"), Builtin("GOTHNOR.FNT"));
  ASSERT_EQ(Entries(), 2);
  EXPECT_STREQ(store_.first->name, "HDRLOGO.GPH");
  EXPECT_FALSE(store_.first->fromResource);
  EXPECT_STREQ(store_.last->name, "gothnor.fnt");
  EXPECT_TRUE(store_.last->fromResource);
  EXPECT_EQ(store_.last->data, FindBuiltinDataFile("GOTHNOR.FNT")->data) << "built-in bytes are used in place";

  ReleaseDataFiles(store_);
  EXPECT_EQ(store_.first, nullptr);
  EXPECT_EQ(store_.last, nullptr);
  EXPECT_EQ(Find("hdrlogo.gph"), "changed");
  EXPECT_EQ(Entries(), 1);
}

// Entry names keep 14 characters, so a longer name never matches its own
// entry and is loaded again, each time as a new entry.
TEST_F(DataFileStoreTest, LongNamesAreLoadedAgainEachTime) {
  const char* longName = "ABCDEFGHIJKLMNOP.GPH";
  InGraphic(longName, "long");
  InGraphic("ABCDEFGHIJ.GPH", "fourteen");
  EXPECT_EQ(Find(longName), "long");
  EXPECT_EQ(Find(longName), "long");
  ASSERT_EQ(Entries(), 2);
  EXPECT_STREQ(store_.first->name, "ABCDEFGHIJKLMN");
  EXPECT_STREQ(store_.last->name, "ABCDEFGHIJKLMN");
  EXPECT_NE(store_.first->data, store_.last->data);
  // A name of exactly 14 characters is kept whole and found again.
  EXPECT_EQ(Find("ABCDEFGHIJ.GPH"), "fourteen");
  EXPECT_EQ(Find("abcdefghij.gph"), "fourteen");
  EXPECT_EQ(Entries(), 3);
}

TEST_F(DataFileStoreTest, BlocksEndInANulAndAnEmptyFileIsFound) {
  InGraphic("empty.gph", "");
  InGraphic("abc.gph", "abc");
  EXPECT_EQ(Find("empty.gph"), "");
  ASSERT_EQ(Entries(), 1);
  EXPECT_EQ(store_.first->size, 0u);
  EXPECT_EQ(store_.first->data[0], 0);
  EXPECT_EQ(Find("abc.gph"), "abc");
  EXPECT_EQ(store_.last->size, 3u);
  EXPECT_EQ(store_.last->data[3], 0);
}

// Fails every allocation larger than an entry (the file blocks), or all.
void* FailBlocks(size_t count, size_t size) {
  return count * size > sizeof(DataFileEntry) ? nullptr : std::calloc(count, size);
}
void* FailAll(size_t, size_t) { return nullptr; }

// Out of memory while loading a file: the built-in copy is tried next,
// not the program's folder.
TEST_F(DataFileStoreTest, MemoryFailureFallsThroughToTheBuiltInCopy) {
  InGraphic("cournor.fnt", "from graphic, large enough to need a block of its own");
  InProgram("cournor.fnt", "from program, large enough to need a block of its own");
  InProgram("extra.gph", "from program, large enough to need a block of its own");
  store_.allocate = FailBlocks;
  EXPECT_EQ(Find("cournor.fnt"), Builtin("COURNOR.FNT"));
  EXPECT_EQ(Find("extra.gph"), "<none>");
  EXPECT_EQ(Entries(), 1);
  ReleaseDataFiles(store_);
  store_.allocate = FailAll;
  EXPECT_EQ(Find("cournor.fnt"), "<none>");
  EXPECT_EQ(Entries(), 0);
}

}  // namespace
}  // namespace pelmora
