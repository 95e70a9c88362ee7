// Lists of more than 1,000 items (keywords flat and hierarchical, people) are read whole by the
// import and by the save's own reads: the library shows all of them, and a save that adds one
// keyword proves itself in either write mode, leaving every other item of every list as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/src/catalog/write_mode.h"
#include "app/src/editing/save_photos.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/rescan.h"
#include "app/src/keywords/keywords.h"
#include "tests/imported_catalog_test.h"
#include "tests/metadata_dump.h"
#include "tests/metadata_reads.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::dump_changes;
using testing::dump_tag;
using testing::exiftool_reads;
using testing::exiv2_reads;
using testing::metadata_dump;
using testing::Readings;

constexpr int kItems = 1500;
// Sorts after every item, wherever a program puts it.
const std::string kAdded = "m-added";

// "k0001", "k0002", ...: `prefix` and the item's number, in the order they are written.
std::vector<std::string> items(const std::string& prefix = "k") {
  std::vector<std::string> out;
  for (int i = 1; i <= kItems; ++i) {
    std::string number = std::to_string(i);
    out.push_back(prefix + std::string(4 - number.size(), '0') + number);
  }
  return out;
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& item : list) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::vector<std::string> with_added(std::vector<std::string> list) {
  list.push_back(kAdded);
  return list;
}

// Readings compared whole, and told by their item counts and last items when they differ.
void expect_readings(const Readings& got, const Readings& want) {
  auto told = [](const Readings& readings) {
    std::string out;
    for (const auto& [key, value] : readings) {
      const size_t items = value.empty() ? 0 : std::count(value.begin(), value.end(), ',') + 1;
      const size_t last = value.rfind(", ");
      out += key + ": " + std::to_string(items) + " items, last \"" +
             (last == std::string::npos ? value : value.substr(last + 2)) + "\"; ";
    }
    return out;
  };
  EXPECT_TRUE(got == want) << "got " << told(got) << "\nwant " << told(want);
}

struct Case {
  const char* name;
  const char* fixture;
  // The lists another program wrote: ExifTool's tag and its items.
  std::vector<std::pair<std::string, std::vector<std::string>>> lists;
  std::vector<std::string> keywords;  // what the library shows after the import
  // After the save, in the file (direct mode) or its sidecar: ExifTool's and exiv2's readings;
  // and in the file only (direct mode).
  Readings exiftool_after, exiv2_after;
  Readings exiftool_file, exiv2_file;
};

class LongListsTest : public testing::ImportedCatalogTest {
 protected:
  void run(const Case& c, const std::string& mode) {
    SCOPED_TRACE(std::string(c.name) + ", " + mode);
    const bool direct = mode == "direct";
    const fs::path folder = dir_ / mode / c.name;
    fs::create_directories(folder);
    const fs::path file = testing::copy_fixture(c.fixture, folder);
    const fs::path side = fs::path(file).replace_extension("xmp");
    ExifToolCommand write = exiftool_command_inner();
    write.arg("-overwrite_original");
    for (const auto& [tag, list] : c.lists) {
      for (const std::string& item : list) write.arg("-" + tag + "=" + item);
    }
    ASSERT_TRUE(write.arg(file.string()).output().success());

    set_write_mode(state_, mode);
    ASSERT_EQ(import_folder(shell_, state_, folder.string())["failed"], 0);
    const int64_t id = id_of(file);
    expect_readings({{"library", joined(photo(id).keywords)}}, {{"library", joined(c.keywords)}});
    const std::vector<std::string> before = metadata_dump(file);

    state_.db.with([&](Db& db) { set_photo_keywords_inner(db, id, with_added(c.keywords)); });
    EXPECT_EQ(save_photos(state_, {id}),
              (ordered_json{{"updated", 1}, {"failures", ordered_json::array()}, {"warnings", ordered_json::array()}}));

    rescan_folder(shell_, state_, folder_id(folder));
    EXPECT_FALSE(photo(id).dirty);
    expect_readings({{"library", joined(photo(id).keywords)}}, {{"library", joined(with_added(c.keywords))}});
    const fs::path written = direct ? file : side;
    expect_readings(exiftool_reads(written, c.exiftool_after), c.exiftool_after);
    expect_readings(exiv2_reads(written, c.exiv2_after), c.exiv2_after);
    if (direct) {
      expect_readings(exiftool_reads(file, c.exiftool_file), c.exiftool_file);
      expect_readings(exiv2_reads(file, c.exiv2_file), c.exiv2_file);
    } else {
      EXPECT_EQ(metadata_dump(file), before);  // the photo itself is never written
      return;
    }
    // Each list line that changed gained the added keyword at its end and nothing else; of the
    // other lines only the IPTC block's digest and its UTF-8 marker (in the envelope record) may
    // change.
    const std::set<std::string> iptc_block = {"CurrentIPTCDigest", "CodedCharacterSet", "EnvelopeRecordVersion"};
    const std::vector<std::string> changes = dump_changes(before, metadata_dump(file));
    std::map<std::string, std::string> gone, added;
    for (const std::string& line : changes) {
      const std::string tag_line = line.substr(2);
      (line[0] == '-' ? gone : added)[dump_tag(tag_line)] = tag_line;
    }
    for (const auto& [tag, line] : added) {
      if (iptc_block.count(tag)) continue;
      ASSERT_TRUE(gone.count(tag)) << line.substr(0, 80);
      EXPECT_TRUE(line == gone[tag] + ", " + kAdded) << tag;
    }
    for (const auto& [tag, line] : gone) EXPECT_TRUE(added.count(tag) || iptc_block.count(tag)) << line.substr(0, 80);
  }
};

TEST_F(LongListsTest, ListsOfMoreThanAThousandItemsAreReadAndSavedWhole) {
  const std::vector<std::string> flat = items();
  const std::vector<std::string> tree = items("Places|k");
  const std::vector<std::string> people = items("Person ");
  const Case cases[] = {
      {.name = "flat-keywords",
       .fixture = "Canon.jpg",
       .lists = {{"XMP-dc:Subject", flat}, {"IPTC:Keywords", flat}},
       .keywords = flat,
       .exiftool_after = {{"XMP-dc:Subject", joined(with_added(flat))}},
       .exiv2_after = {{"Xmp.dc.subject", joined(with_added(flat))}},
       .exiftool_file = {{"IPTC:Keywords", joined(with_added(flat))}},
       .exiv2_file = {{"Iptc.Application2.Keywords", joined(with_added(flat))}}},
      {.name = "hierarchical-keywords",
       // Both lists are more than a JPEG's XMP segment holds: ExifTool would move one to the
       // extended XMP, which exiv2 doesn't read.
       .fixture = "PNG.png",
       .lists = {{"XMP-dc:Subject", flat}, {"XMP-lr:HierarchicalSubject", tree}},
       .keywords = flat,
       .exiftool_after = {{"XMP-dc:Subject", joined(with_added(flat))}},
       .exiv2_after = {{"Xmp.dc.subject", joined(with_added(flat))}},
       .exiftool_file = {{"XMP-lr:HierarchicalSubject", joined(tree)}},
       .exiv2_file = {{"Xmp.lr.hierarchicalSubject", joined(tree)}}},
      {.name = "people",
       .fixture = "Canon.jpg",
       .lists = {{"XMP-dc:Subject", {"keep"}}, {"XMP-iptcExt:PersonInImage", people}},
       .keywords = {"keep"},
       .exiftool_after = {{"XMP-dc:Subject", joined(with_added({"keep"}))}},
       .exiv2_after = {{"Xmp.dc.subject", joined(with_added({"keep"}))}},
       .exiftool_file = {{"XMP-iptcExt:PersonInImage", joined(people)}},
       .exiv2_file = {{"Xmp.iptcExt.PersonInImage", joined(people)}}},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"direct", "sidecar"}) run(c, mode);
  }
}

}  // namespace
}  // namespace phorvex
