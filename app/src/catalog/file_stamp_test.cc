#include "app/src/catalog/file_stamp.h"

#include <gtest/gtest.h>

#include "app/src/catalog/catalog_schema.h"
#include "tests/catalog_fixture.h"

namespace phorvex {
namespace {

const FileStamp kRead{100, 1700000000, 1700000000'123456789, 1700000000'223456789, 42};

TEST(FileStampTest, AFileIsTheOneReadOnlyWhenEveryPartBothStampsKnowAgrees) {
  struct Case {
    const char* name;
    FileStamp stored;
    FileStamp now;
    bool same;
  };
  FileStamp other_size = kRead, other_nanos = kRead, other_change = kRead, other_inode = kRead;
  other_size.size = 101;
  other_nanos.mtime_ns = 1700000000'000000000;  // a time put back to the second
  other_change.ctime_ns = 1700000009'000000000;
  other_inode.inode = 43;
  // A row stored before the finer parts were kept has the size and the second only.
  const FileStamp old_row{100, 1700000000, std::nullopt, std::nullopt, std::nullopt};
  FileStamp other_second = kRead;
  other_second.mtime = 1700000001;
  const Case cases[] = {
      {"unchanged", kRead, kRead, true},
      {"another size", kRead, other_size, false},
      {"same second, other nanoseconds", kRead, other_nanos, false},
      {"only the change time differs", kRead, other_change, false},
      {"another inode", kRead, other_inode, false},
      {"old row, same size and second", old_row, other_change, true},
      {"old row, another second", old_row, other_second, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_file_stamp(c.stored, c.now), c.same) << c.name;
  }
}

TEST(FileStampTest, StampsKeptInTheCatalogReadBackAndOldRowsKnowNoSidecar) {
  Db db = testing::memory_catalog();
  db.execute_batch(
      "INSERT INTO folders (id, path, name) VALUES (1, '/p', 'p');"
      "INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, file_size, file_mtime)"
      "    VALUES (1, 1, '/p/a.jpg', 'a.jpg', 'jpg', 0, 100, 1700000000),"
      "           (2, 1, '/p/b.jpg', 'b.jpg', 'jpg', 0, NULL, NULL)");
  // A row from before: compared on its size and second; its sidecar is unknown.
  const PhotoStamps old_row = photo_stamps_in_catalog(db, 1);
  EXPECT_EQ(old_row.photo, (FileStamp{100, 1700000000, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_FALSE(old_row.sidecar_known);
  EXPECT_FALSE(photo_stamps_in_catalog(db, 99).sidecar_known);

  const FileStamp side{7, std::nullopt, 1700000001'000000001, 1700000002'000000002, 43};
  const PhotoStamps cases[] = {
      {kRead, true, side},          // a photo and its sidecar
      {kRead, true, std::nullopt},  // no sidecar at read time
      {std::nullopt, true, std::nullopt},
  };
  for (const PhotoStamps& stamps : cases) {
    write_photo_stamps(db, 2, stamps);
    EXPECT_EQ(photo_stamps_in_catalog(db, 2), stamps);
  }
}

}  // namespace
}  // namespace phorvex
