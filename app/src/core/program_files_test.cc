/*
 * Checks how output paths are matched against the program's own files and folders, on a real
 * directory tree under a temporary home. The fixture lays out a catalog, a thumbnail and an export
 * folder, with links to them from a user folder. The tests then ask program_file_at about many
 * spellings of those paths, and compare the whole text of the errors that the two refuse functions
 * throw. Paths that merely resemble the program's are in the tables too, since a match that is too
 * broad would block the user's own files.
 */
#include "app/src/core/program_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/platform/paths.h"
#include "app/src/core/error.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

class ProgramFilesTest : public ::testing::Test {
 protected:
  ProgramFilesTest() {
    fs::create_directories(thumbnail_folder());
    fs::create_directories(data_ / "exports");
    // The catalog is written before the links below are made: a hard link needs an existing file,
    // and it shares that file's inode, which is what identity matching compares.
    testing::write_file(catalog_file(), "catalog");
    testing::write_file(thumbnail_folder() / "7.jpg", "thumbnail");
    fs::create_directories(other_);
    fs::create_symlink(catalog_file(), other_ / "link.csv");
    fs::create_hard_link(catalog_file(), other_ / "hard.csv");
    fs::create_directory_symlink(data_, other_ / "data");
  }
  // Must stay the first member: members are initialised in the order of their declaration, and
  // other_ takes its path from home_. The constructor body runs after all three.
  testing::ScopedHome home_;
  fs::path data_ = paths::app_data_dir();
  fs::path other_ = home_.path() / "Documents";
};

TEST_F(ProgramFilesTest, FindsTheProgramsFilesByIdentity) {
  // The -wal and -shm files don't exist here, so they are found by name and folder. "new.pdf"
  // doesn't exist either; its folder, reached through the "data" link, gives it away. "notes.csv"
  // passes because the data folder itself isn't among the folders closed to output files, and
  // "catalog.sqlite" in the user's folder shares only its name.
  const struct {
    fs::path path;
    std::optional<std::string> what;
  } cases[] = {
      {catalog_file(), "the catalog that holds your library"},
      {other_ / "link.csv", "the catalog that holds your library"},
      {other_ / "hard.csv", "the catalog that holds your library"},
      {other_ / "data" / "catalog.sqlite", "the catalog that holds your library"},
      {data_ / "catalog.sqlite-wal", "the write-ahead log of the catalog that holds your library"},
      {data_ / "catalog.sqlite-shm", "the shared-memory index of the catalog that holds your library"},
      {thumbnail_folder(), "the thumbnail folder"},
      {thumbnail_folder() / "7.jpg", "in the thumbnail folder"},
      {other_ / "data" / "thumbnails" / "new.pdf", "in the thumbnail folder"},
      {data_ / "exports" / "sheet.pdf", "in the export work folder"},
      {paths::quicklook_defaults_file(), "the settings of the preview"},
      {data_ / "notes.csv", std::nullopt},
      {other_ / "catalog.sqlite", std::nullopt},
      {other_ / "thumbnails.csv", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(program_file_at(c.path.string()), c.what) << c.path;
  }
}

// SQLite makes its journal, log and index beside the catalog when it needs them: their names are
// the program's whether a file is there or not, and a link at one of them, or leading to one, is
// not a way round that, dangling or not.
TEST_F(ProgramFilesTest, FindsTheProgramsFilesByNameExistingOrNot) {
  fs::create_symlink(other_ / "gone.csv", data_ / "catalog.sqlite-journal");
  fs::create_symlink(data_ / "catalog.sqlite-wal", other_ / "to-wal.csv");
  // A relative target counts from the folder of the link, not from the working directory, so this
  // one climbs out of "Documents" to reach the data folder.
  fs::create_symlink("../.local/share/com.kestrane.app/catalog.sqlite-shm", other_ / "to-shm.csv");
  // Two hops: chain.csv leads to to-wal.csv, which leads to the log's name. Each hop adds a name
  // to compare, and the third one matches.
  fs::create_symlink(other_ / "to-wal.csv", other_ / "chain.csv");
  // The folder "missing" isn't there, so it can't be the same folder as the catalog's, and the
  // link is let through.
  fs::create_symlink(other_ / "missing" / "x.csv", other_ / "nowhere.csv");
  const struct {
    fs::path path;
    std::optional<std::string> what;
  } cases[] = {
      {data_ / "catalog.sqlite-journal", "the journal of the catalog that holds your library"},
      {other_ / "data" / "catalog.sqlite-journal", "the journal of the catalog that holds your library"},
      {other_ / "to-wal.csv", "the write-ahead log of the catalog that holds your library"},
      {other_ / "chain.csv", "the write-ahead log of the catalog that holds your library"},
      {other_ / "to-shm.csv", "the shared-memory index of the catalog that holds your library"},
      {other_ / "data" / "catalog.sqlite-shm", "the shared-memory index of the catalog that holds your library"},
      // The target of the journal's link is the user's own file.
      {other_ / "gone.csv", std::nullopt},
      {other_ / "nowhere.csv", std::nullopt},
      {other_ / "catalog.sqlite-journal", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(program_file_at(c.path.string()), c.what) << c.path;
  }
  // Asking about a path must not create anything, not even the target of a dangling link.
  EXPECT_FALSE(fs::exists(other_ / "gone.csv"));
}

TEST_F(ProgramFilesTest, RefusalsSayWhatTheFileIs) {
  EXPECT_EQ(testing::error_message([&] { refuse_program_file((other_ / "link.csv").string(), "couldn't write file"); }),
            "couldn't write file: " + (other_ / "link.csv").string() +
                " is the catalog that holds your library; choose another file");
  EXPECT_EQ(testing::error_message([&] { refuse_program_file((other_ / "ok.csv").string(), "couldn't write file"); }),
            "(no error)");
  // The last row is a file, not a folder: the program's files are refused as destinations too.
  const struct {
    fs::path folder;
    std::string what;
  } folders[] = {
      {data_, "the folder that holds the catalog of your library"},
      {other_ / "data", "the folder that holds the catalog of your library"},
      {thumbnail_folder(), "the thumbnail folder"},
      {data_ / "exports", "the export work folder"},
      {catalog_file(), "the catalog that holds your library"},
  };
  for (const auto& f : folders) {
    EXPECT_EQ(testing::error_message([&] { refuse_program_folder(f.folder.string()); }),
              "The export destination " + f.folder.string() + " is " + f.what + "; choose another folder");
  }
  // A folder that only holds links to the program's files is accepted, since the folder itself is
  // compared and not its contents.
  EXPECT_EQ(testing::error_message([&] { refuse_program_folder(other_.string()); }), "(no error)");
}

}  // namespace
}  // namespace phorvex
