// Saves into files other programs tagged prove themselves by reading the file back: a copy of a
// field or a keyword list that the write missed is found by value and rewritten, a file whose XMP
// ExifTool skips fails with its warning and stays pending, IPTC text keeps its characters, XP
// tags keep emoji, and two photos sharing a sidecar with different keyword lists both fail. Each
// case is checked in the save's answer, the library after a rescan, ExifTool's and exiv2's
// readings and a whole dump of the file before and after.
#include "app/src/editing/save_read_back.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "app/platform/fake_shell.h"
#include "app/platform/process_runner.h"
#include "app/src/catalog/photo.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/save_photos.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/rescan.h"
#include "app/src/keywords/keywords.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/imported_catalog_test.h"
#include "tests/metadata_dump.h"
#include "tests/metadata_reads.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::dump_changes;
using testing::exiftool_reads;
using testing::exiv2_reads;
using testing::kAbsent;
using testing::metadata_dump;
using testing::Readings;

// Another program's tagging of a fresh copy of the photo.
using Prepare = std::function<void(const fs::path& file)>;

// The arguments reach ExifTool in the order given, with the file last. Repeating a list tag builds
// a list in one run: "-XMP-dc:Subject=a" followed by "-XMP-dc:Subject=b" leaves dc:Subject as "a,
// b".
Prepare exiftool_writes(std::vector<std::string> args) {
  // The arguments are captured by value because the returned function is stored in a Case and
  // called long after the caller's vector is gone. The function returns void, which the ASSERT
  // below needs.
  return [args](const fs::path& file) {
    ExifToolCommand cmd = exiftool_command_inner();
    // Without this option ExifTool keeps a backup of the unedited photo beside it, in the folder
    // that is imported next.
    cmd.arg("-overwrite_original");
    for (const std::string& a : args) cmd.arg(a);
    ProcessOutput out = cmd.arg(file.string()).output();
    // ExifTool's own error text goes into the failure, since a tag name it rejects is the
    // likeliest mistake when a case is added.
    ASSERT_TRUE(out.success()) << out.stderr_bytes;
  };
}

// The same, in an ExifTool process of its own: writing face regions loads ExifTool's region
// module, which would stay loaded in a shared process and change how it names region tags for
// the tests after this one.
Prepare exiftool_writes_alone(std::vector<std::string> args) {
  // It offers the same contract as exiftool_writes, so a case can swap one for the other. Any case
  // that passes `regions` or `mp_regions` has to use this one.
  return [args](const fs::path& file) {
    // Perl is the program started, so the ExifTool script must be the first argument, ahead of
    // ExifTool's own options.
    std::vector<std::string> all = {testing::bundled_exiftool().string(), "-overwrite_original"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(file.string());
    const ProcessOutput out = run_process("/usr/bin/perl", all);
    ASSERT_TRUE(out.success()) << out.stderr_bytes;
  };
}

// An XMP packet put into the file as it is (ExifTool copies a whole packet without parsing it).
Prepare xmp_packet(std::string body) {
  // The body lands inside one rdf:Description that declares the exif and dc prefixes alone, so a
  // case using another namespace would have to declare it here or within its body.
  return [body](const fs::path& file) {
    // The packet takes the photo's stem, so dup.jpg gets dup.packet. The path is copied first
    // because replace_extension changes the object it is called on.
    const fs::path packet = fs::path(file).replace_extension("packet");
    testing::write_file(packet,
                        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                        "<rdf:Description rdf:about='' xmlns:exif='http://ns.adobe.com/exif/1.0/' "
                        "xmlns:dc='http://purl.org/dc/elements/1.1/'>\n" +
                            body + "\n</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>");
    // "-XMP<=" tells ExifTool to take the value from a file. The function built here is called at
    // once, so the packet must already be written and may be deleted as soon as the call returns.
    exiftool_writes({"-XMP<=" + packet.string()})(file);
    // The import that follows should find the photo alone in its folder, without this helper file.
    fs::remove(packet);
  };
}

// A Photoshop block ("Photoshop 3.0") holding an IPTC resource with nothing in it, right after
// the JPEG's start.
void empty_iptc_resource(const fs::path& file) {
  // The whole file is held in memory and spliced as a byte string, because the aim is a block that
  // an ordinary tag write would not leave behind.
  std::string bytes = testing::read_file(file);
  // Both lengths are spelled out because the literals contain zero bytes, and a string built from
  // the bare literal would stop at the first one. The 14 counts the 13 visible characters of
  // "Photoshop 3.0" and the zero that ends them.
  const std::string payload = std::string("Photoshop 3.0\0", 14) + "8BIM" + std::string("\x04\x04\0\0\0\0\0\0", 8);
  // A JPEG segment's length field counts its own two bytes but not the marker before it. The
  // payload is 14 + 4 + 8 = 26 bytes, so the length is 28.
  const size_t length = payload.size() + 2;
  // The length is stored high byte first, as JPEG requires: 28 becomes 0x00 0x1c. Swapped bytes
  // would make readers skip far past the segment's end.
  const std::string segment = std::string("\xff\xed", 2) + static_cast<char>(length >> 8) +
                              static_cast<char>(length & 0xff) + payload;
  // The first two bytes are the JPEG's start marker and have to stay in front. Everything after
  // them moves back unchanged, so the photo's other segments and its image data survive.
  testing::write_file(file, bytes.substr(0, 2) + segment + bytes.substr(2));
}

// An XP tag's bytes as exiv2 lists them, decoded as the UTF-16 Windows writes.
std::string exiv2_xp_text(const fs::path& file, const std::string& key) {
  // exiv2 prints a line of five words followed by the value's bytes as decimal numbers. For a tag
  // the file lacks it prints nothing, every extraction below fails, and the unit list stays empty.
  std::istringstream words(run_process("exiv2", {"-q", "-pv", "-K", key, file.string()}).stdout_bytes);
  std::string tag, ifd, name, type, count;
  words >> tag >> ifd >> name >> type >> count;
  std::vector<gunichar2> units;
  // Bytes are taken in pairs, the low one first. The sunrise emoji in the xp-emoji case comes as
  // 60 216 5 223, which gives the units 0xD83C and 0xDF05, a surrogate pair. Zero units at the end
  // are the terminator and are dropped, so the text compares equal to the plain expected string.
  int lo = 0, hi = 0;
  while (words >> lo >> hi) units.push_back(static_cast<gunichar2>(lo | (hi << 8)));
  while (!units.empty() && units.back() == 0) units.pop_back();
  // A tag that holds nothing but its terminator also ends up here, so an empty XP tag and a
  // missing one read the same.
  if (units.empty()) return kAbsent;
  // GLib returns null when the units are not valid UTF-16, such as half of a surrogate pair. The
  // marker text then makes the comparison fail with a readable value. The result is allocated by
  // GLib, so it is copied into a std::string before it is freed, and g_free accepts null.
  gchar* text = g_utf16_to_utf8(units.data(), static_cast<glong>(units.size()), nullptr, nullptr, nullptr);
  std::string out = text ? text : "<not UTF-16>";
  g_free(text);
  return out;
}

// What the user changes on one photo before the save. Absent `keywords` leave the photo's list
// alone, whereas an empty list would take every keyword away, so cases that edit only fields pass
// std::nullopt.
struct Edit {
  std::vector<std::pair<std::string, std::string>> fields;  // key, value as typed
  std::optional<std::vector<std::string>> keywords;
};

// One photo of a case: a copy of `fixture` named `name` in the case's folder.
struct Shot {
  // Shots whose names differ only in extension, such as shot.jpg and shot.dng, share one sidecar,
  // shot.xmp. The conflict case is built on this. In other cases the stem just has to be unique
  // within the folder.
  const char* fixture;
  const char* name;
  Edit edit;
};

// One row of the tables below. Rows use designated initializers, which must follow the order of
// these members. A member left out is empty and switches its step or check off: an empty Prepare
// is not run, and empty Readings ask for no tag.
struct Case {
  // The name also becomes the case's folder, so two rows of one test that run in the same mode
  // need different names.
  const char* name;
  std::vector<Shot> shots;  // the first is the photo whose file the checks read
  Prepare prepare;          // applied to the first shot's copy
  Prepare sidecar;          // another program's sidecar for the first shot, made before the import
  // Holds "direct", "sidecar" or both. The same text is the setting given to set_write_mode, a
  // part of the folder's path and the key into `errors`.
  std::vector<const char*> modes;
  // Per mode, each shot's failure ("" when it saves); a shot left out saves.
  std::map<std::string, std::vector<std::string>> errors;
  // Only the fields listed are compared. When the first shot's save fails, the expected value is
  // the pending edit, not what the file holds.
  std::map<std::string, std::optional<std::string>> library;  // after a rescan: field -> value
  // Leaving this out means the keywords are not looked at, which is different from expecting an
  // empty list.
  std::optional<std::vector<std::string>> keywords;           // after a rescan
  // Each entry names a tag to read and the text it must give, list elements being joined by ", ".
  // kAbsent demands that the tag be gone, which is how a copy emptied by the save is checked.
  Readings exiftool_file, exiv2_file;        // direct mode: the photo
  Readings xp_file;                          // direct mode: XP tags, read by both (see below)
  Readings exiftool_sidecar, exiv2_sidecar;  // sidecar mode: its sidecar
  // This is permission, not a demand: a listed tag that stays as it was passes, while a changed
  // line of any other tag fails. That side tells whether the save touched a stranger's data, and
  // the readings above tell whether it wrote what it should.
  std::set<std::string> may_change;          // the tags whose dump lines may change (direct mode: the
                                             // photo's; sidecar mode: an existing sidecar's)
};

class SaveReadBackTest : public testing::ImportedCatalogTest {
 protected:

  // Takes one case through its whole life: copy the fixtures, tag them as another program would,
  // import, edit, save, rescan, then compare. The order matters, because the foreign tags must
  // exist before the import reads them and before the first dump, or they would be taken for
  // changes made by the save.
  void run(const Case& c, const std::string& mode) {
    const bool direct = mode == "direct";
    // A folder for each mode and case keeps a sidecar made by one run out of the next one's
    // import.
    const fs::path folder = dir_ / mode / c.name;
    fs::create_directories(folder);
    std::vector<fs::path> files;
    for (const Shot& shot : c.shots) {
      // The copy can inherit a read-only fixture's permissions, which would stop the tagging and
      // the direct save. Adding the owner's rights leaves the other bits as they are.
      files.push_back(folder / shot.name);
      fs::copy_file(testing::fixtures_dir() / shot.fixture, files.back());
      fs::permissions(files.back(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    }
    // The reference is taken only after the loop, since a push_back could move the vector's
    // elements and leave it dangling.
    const fs::path& file = files.front();
    // The sidecar sits beside the photo under the same stem: city.jpg has city.xmp.
    const fs::path side = fs::path(file).replace_extension("xmp");
    if (c.prepare) c.prepare(file);
    if (c.sidecar) c.sidecar(side);
    // The catalog state is shared by all cases of a test, so the mode left by the previous run has
    // to be replaced each time.
    set_write_mode(state_, mode);
    // A file that failed to import would have no catalog row to edit, so the run ends here instead
    // of failing in every later check.
    ASSERT_EQ(import_folder(shell_, state_, folder.string())["failed"], 0);
    // Taken after the other program's tagging and before any edit, so that the comparison at the
    // end shows what the save alone did.
    const std::vector<std::string> before = metadata_dump(file);
    // Without another program's sidecar there is none to dump yet: the save creates it, and no
    // line of it counts as a change.
    const std::vector<std::string> side_before = c.sidecar ? metadata_dump(side) : std::vector<std::string>{};

    // Every shot's edit is left pending before the one save below. The shared-sidecar case needs
    // this, because the conflict exists only while both photos have a different keyword list
    // waiting.
    std::vector<int64_t> ids;
    for (size_t i = 0; i < c.shots.size(); ++i) {
      ids.push_back(id_of(files[i]));
      const Edit& edit = c.shots[i].edit;
      std::vector<FieldValue> fields;
      for (const auto& [key, value] : edit.fields) fields.push_back({key, value});
      // A photo's fields and keywords are set under one hold of the database. Parts the case
      // leaves out are skipped, so a keyword case never marks a field as edited.
      state_.db.with([&](Db& db) {
        if (!fields.empty()) apply_field_edits_together(db, ids[i], fields);
        if (edit.keywords) set_photo_keywords_inner(db, ids[i], *edit.keywords);
      });
    }

    // A mode without an entry expects every shot to save. The duplicate-property case relies on
    // this: it lists an error for direct mode only, and its sidecar run must succeed.
    const std::vector<std::string> errors = c.errors.count(mode) ? c.errors.at(mode) : std::vector<std::string>{};
    const ordered_json answer = save_photos(state_, ids);
    uint64_t updated = 0;
    ordered_json failures = ordered_json::array();
    // The expected answer is built in the order the ids were passed. With two shots and two error
    // texts it is updated 0 and two failures. With a list shorter than the shots, the remaining
    // ones count as updated.
    for (size_t i = 0; i < ids.size(); ++i) {
      if (i < errors.size() && !errors[i].empty()) {
        failures.push_back({{"photoId", ids[i]}, {"filename", c.shots[i].name}, {"error", errors[i]}});
      } else {
        ++updated;
      }
    }
    // The whole answer is compared, so a warning fails a case even when all its values are right.
    EXPECT_EQ(answer, (ordered_json{{"updated", updated}, {"failures", failures}, {"warnings", ordered_json::array()}}));

    // The rescan makes the library read the files again. A saved value checked below has therefore
    // been through the file or sidecar and is not just the edit still sitting in the catalog.
    rescan_folder(shell_, state_, folder_id(folder));
    // Only the first shot is followed from here on. The others are checked through the save's
    // answer.
    const Photo after = photo(ids.front());
    const bool failed = !errors.empty() && !errors.front().empty();
    // A failed save keeps its edit pending, and the library keeps showing it.
    EXPECT_EQ(after.dirty, failed);
    for (const auto& [key, value] : c.library) EXPECT_EQ(testing::field_of(after, key), value) << key;
    // The order counts too. The library sorts keywords by name while the file keeps its own order,
    // which is why the middle-level case expects Louvre, Paris here and "Paris, Louvre" in
    // dc:Subject.
    if (c.keywords) {
      EXPECT_EQ(after.keywords, *c.keywords);
    }

    if (direct) {
      // The expected readings serve twice: their keys tell the helper which tags to read, and the
      // result is compared with them. The second reader, exiv2, guards against a value that only
      // ExifTool would understand.
      EXPECT_EQ(exiftool_reads(file, c.exiftool_file), c.exiftool_file);
      EXPECT_EQ(exiv2_reads(file, c.exiv2_file), c.exiv2_file);
      // ExifTool (with the application's configuration) and exiv2 read XP tags alike.
      EXPECT_EQ(exiftool_reads(file, c.xp_file, exiftool_read_command_with_config()), c.xp_file);
      // The exiv2 key is derived from ExifTool's name by dropping the group up to the colon:
      // IFD0:XPTitle becomes Exif.Image.XPTitle. Only IFD0 tags can be listed in `xp_file`,
      // because the prefix is fixed.
      for (const auto& [tag, value] : c.xp_file) {
        EXPECT_EQ(exiv2_xp_text(file, "Exif.Image." + tag.substr(tag.find(':') + 1)), value) << tag;
      }
      // A change line carries two characters in front of the dumped text, which are cut off before
      // the tag's name is taken from it.
      for (const std::string& line : dump_changes(before, metadata_dump(file))) {
        EXPECT_TRUE(c.may_change.count(testing::dump_tag(line.substr(2)))) << line;
      }
    } else {
      // In sidecar mode the values are looked for in the sidecar only. Foreign copies inside the
      // photo keep their old values, and the dump comparison below insists on that.
      EXPECT_EQ(exiftool_reads(side, c.exiftool_sidecar), c.exiftool_sidecar);
      EXPECT_EQ(exiv2_reads(side, c.exiv2_sidecar), c.exiv2_sidecar);
      EXPECT_EQ(metadata_dump(file), before);  // the photo itself is never written
      if (c.sidecar) {
        // An existing sidecar gets the same treatment as a photo in direct mode: its other
        // namespaces have to come through the save line by line.
        for (const std::string& line : dump_changes(side_before, metadata_dump(side))) {
          EXPECT_TRUE(c.may_change.count(testing::dump_tag(line.substr(2)))) << line;
        }
      }
    }
  }

};

// A small tree with Paris below Places, and Food beside it. Removing the keyword Paris must take
// out the inner element and leave Places standing, so the expected text still has two categories.
const char* const kCategories =
    "<Categories><Category Assigned=\"1\">Places<Category Assigned=\"1\">Paris</Category></Category>"
    "<Category Assigned=\"1\">Food</Category></Categories>";

// In the case with other programs' keywords the user drops Paris and keeps Food, and each format
// stores that differently. "Paris;Food" becomes "Food", the digiKam path "Places/Paris" goes
// because Paris is its last level, and the Lightroom and MediaPro tags, whose sole entry was
// "Places|Paris", vanish.
TEST_F(SaveReadBackTest, EverySaveIsReadBackAndProven) {
  // The IPTC-only case starts with jambalaya in IPTC and a, b in dc:Subject, and the user sets a,
  // c. Two keywords must go for different reasons: b because the user removed it, jambalaya
  // because only another copy held it. Both lists then end as "a, c".
  const Case cases[] = {
      {.name = "duplicate-xmp-property",
       .shots = {{"Canon.jpg", "dup.jpg", {{{"artist", "Bob"}}, std::vector<std::string>{"a", "z"}}}},
       .prepare = xmp_packet("<exif:Make>Canon</exif:Make><exif:Make>Canon</exif:Make>"
                             "<dc:subject><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></dc:subject>"),
       .modes = {"direct", "sidecar"},
       // ExifTool writes the EXIF copy and skips the XMP with only a "[minor]" warning.
       .errors = {{"direct",
                   {"Artist, Keywords not saved in every copy of the file: XMP-dc:Creator, XMP-dc:Subject still "
                    "differ after the save (the file's XMP holds its exif:Make property twice, so ExifTool "
                    "passed over its XMP)"}}},
       .library = {{"artist", "Bob"}},
       .keywords = std::vector<std::string>{"a", "z"},
       .exiftool_file = {{"IFD0:Artist", "Bob"}, {"XMP-dc:Creator", kAbsent}, {"XMP-dc:Subject", "a"}},
       .exiv2_file = {{"Exif.Image.Artist", "Bob"}},
       .exiftool_sidecar = {{"XMP-dc:Creator", "Bob"}, {"XMP-dc:Subject", "a, z"}},
       .exiv2_sidecar = {{"Xmp.dc.creator", "Bob"}, {"Xmp.dc.subject", "a, z"}},
       .may_change = {"Artist"}},
      {.name = "empty-iptc-resource",
       .shots = {{"Canon.jpg", "empty.jpg", {{{"artist", "José"}}, std::nullopt}}},
       .prepare = empty_iptc_resource,
       .modes = {"direct", "sidecar"},
       .library = {{"artist", "José"}},
       .exiftool_file = {{"IPTC:By-line", "José"}, {"IPTC:CodedCharacterSet", "UTF8"}, {"IFD0:Artist", "José"},
                         {"XMP-dc:Creator", "José"}},
       .exiv2_file = {{"Iptc.Application2.Byline", "José"}, {"Xmp.dc.creator", "José"}},
       .exiftool_sidecar = {{"XMP-dc:Creator", "José"}},
       .exiv2_sidecar = {{"Xmp.dc.creator", "José"}},
       .may_change = {"By-line", "CodedCharacterSet", "EnvelopeRecordVersion", "ApplicationRecordVersion",
                      "CurrentIPTCDigest", "IPTCDigest", "Artist", "Creator"}},
      {.name = "latin-iptc",
       .shots = {{"Canon.jpg", "latin.jpg", {{{"artist", "Zoë"}}, std::nullopt}}},
       // Written as Latin text without the UTF-8 marker, as older programs do.
       .prepare = exiftool_writes({"-IPTC:By-line=José", "-IPTC:Caption-Abstract=Crème"}),
       .modes = {"direct", "sidecar"},
       .library = {{"artist", "Zoë"}, {"caption", "Crème"}},
       // The list tag the save writes holds the new value alone, not after the old one.
       .exiftool_file = {{"IPTC:By-line", "Zoë"}, {"IPTC:Caption-Abstract", "Crème"},
                         {"IPTC:CodedCharacterSet", "UTF8"}, {"IFD0:Artist", "Zoë"}, {"XMP-dc:Creator", "Zoë"}},
       .exiv2_file = {{"Iptc.Application2.Byline", "Zoë"}, {"Iptc.Application2.Caption", "Crème"}},
       .exiftool_sidecar = {{"XMP-dc:Creator", "Zoë"}},
       .exiv2_sidecar = {{"Xmp.dc.creator", "Zoë"}},
       .may_change = {"By-line", "Caption-Abstract", "CodedCharacterSet", "EnvelopeRecordVersion", "CurrentIPTCDigest",
                      "IPTCDigest", "Artist", "Creator"}},
      {.name = "unmarked-utf8-iptc",
       .shots = {{"Canon.jpg", "utf8.jpg", {{{"title", "Über"}}, std::nullopt}}},
       .prepare = exiftool_writes({"-charset", "iptc=UTF8", "-IPTC:Caption-Abstract=Café crème"}),
       .modes = {"direct", "sidecar"},
       .library = {{"title", "Über"}, {"caption", "Café crème"}},
       .exiftool_file = {{"IPTC:Caption-Abstract", "Café crème"}, {"IPTC:ObjectName", "Über"},
                         {"IPTC:CodedCharacterSet", "UTF8"}, {"XMP-dc:Title", "Über"}},
       .exiv2_file = {{"Iptc.Application2.Caption", "Café crème"}, {"Iptc.Application2.ObjectName", "Über"}},
       .exiftool_sidecar = {{"XMP-dc:Title", "Über"}},
       .exiv2_sidecar = {{"Xmp.dc.title", "Über"}},
       .may_change = {"ObjectName", "Caption-Abstract", "CodedCharacterSet", "EnvelopeRecordVersion",
                      "CurrentIPTCDigest", "Title"}},
      {.name = "other-programs-keywords",
       .shots = {{"Canon.jpg", "tagged.jpg", {{}, std::vector<std::string>{"Food"}}}},
       .prepare = exiftool_writes(
           {"-XMP-dc:Subject=Paris", "-XMP-dc:Subject=Food", "-XPKeywords=Paris;Food",
            "-XMP-microsoft:LastKeywordXMP=Paris", "-XMP-microsoft:LastKeywordXMP=Food",
            "-XMP-microsoft:LastKeywordIPTC=Paris", "-XMP-microsoft:LastKeywordIPTC=Food",
            "-XMP-digiKam:TagsList=Places/Paris", "-XMP-digiKam:TagsList=Food",
            "-XMP-lr:HierarchicalSubject=Places|Paris", "-XMP-mediapro:CatalogSets=Places|Paris",
            std::string("-XMP-acdsee:Categories=") + kCategories}),
       .modes = {"direct", "sidecar"},
       .keywords = std::vector<std::string>{"Food"},
       .exiftool_file = {{"XMP-dc:Subject", "Food"},
                         {"IFD0:XPKeywords", "Food"},
                         {"XMP-microsoft:LastKeywordXMP", "Food"},
                         {"XMP-microsoft:LastKeywordIPTC", "Food"},
                         {"XMP-digiKam:TagsList", "Food"},
                         {"XMP-lr:HierarchicalSubject", kAbsent},
                         {"XMP-mediapro:CatalogSets", kAbsent},
                         {"XMP-acdsee:Categories", "<Categories><Category Assigned=\"1\">Places</Category><Category "
                                                    "Assigned=\"1\">Food</Category></Categories>"}},
       .exiv2_file = {{"Xmp.dc.subject", "Food"},
                      {"Xmp.digiKam.TagsList", "Food"},
                      {"Xmp.lr.hierarchicalSubject", kAbsent},
                      {"Xmp.MicrosoftPhoto.LastKeywordXMP", "Food"},
                      {"Xmp.mediapro.CatalogSets", kAbsent}},
       .exiftool_sidecar = {{"XMP-dc:Subject", "Food"}},
       .exiv2_sidecar = {{"Xmp.dc.subject", "Food"}},
       .may_change = {"Subject", "XPKeywords", "LastKeywordXMP", "LastKeywordIPTC", "TagsList", "HierarchicalSubject",
                      "CatalogSets", "Categories"}},
      {.name = "iptc-only-keyword",
       .shots = {{"Canon.jpg", "jambalaya.jpg", {{}, std::vector<std::string>{"a", "c"}}}},
       .prepare = exiftool_writes({"-IPTC:Keywords=jambalaya", "-XMP-dc:Subject=a", "-XMP-dc:Subject=b"}),
       .modes = {"direct", "sidecar"},
       .keywords = std::vector<std::string>{"a", "c"},
       .exiftool_file = {{"IPTC:Keywords", "a, c"}, {"XMP-dc:Subject", "a, c"}},
       .exiv2_file = {{"Iptc.Application2.Keywords", "a, c"}, {"Xmp.dc.subject", "a, c"}},
       .exiftool_sidecar = {{"XMP-dc:Subject", "a, c"}},
       .exiv2_sidecar = {{"Xmp.dc.subject", "a, c"}},
       .may_change = {"Keywords", "Subject", "CodedCharacterSet", "EnvelopeRecordVersion", "CurrentIPTCDigest"}},
      {.name = "xp-emoji",
       .shots = {{"Canon.jpg", "xp.jpg",
                  {{{"title", "Sunrise 🌅"}, {"caption", "Sea 🌊"}}, std::vector<std::string>{"one", "🌅"}}}},
       .prepare = exiftool_writes({"-XPTitle=Old", "-XPComment=Old caption", "-XPKeywords=one;two"}),
       .modes = {"direct"},
       .library = {{"title", "Sunrise 🌅"}, {"caption", "Sea 🌊"}},
       .keywords = std::vector<std::string>{"one", "🌅"},
       .exiftool_file = {{"XMP-dc:Subject", "one, 🌅"}},
       .xp_file = {{"IFD0:XPTitle", "Sunrise 🌅"}, {"IFD0:XPComment", "Sea 🌊"}, {"IFD0:XPKeywords", "one;🌅"}},
       .may_change = {"XPTitle", "XPComment", "XPKeywords", "Title", "Description", "ImageDescription", "Subject"}},
      {.name = "shared-sidecar-keywords",
       .shots = {{"Canon.jpg", "shot.jpg", {{}, std::vector<std::string>{"jpeg"}}},
                 {"DNG.dng", "shot.dng", {{}, std::vector<std::string>{"raw"}}}},
       .modes = {"sidecar"},
       .errors = {{"sidecar",
                   {"Keywords not saved: shot.dng shares the sidecar shot.xmp and has another value pending",
                    "Keywords not saved: shot.jpg shares the sidecar shot.xmp and has another value pending"}}},
       .keywords = std::vector<std::string>{"jpeg"}},
  };
  for (const Case& c : cases) {
    for (const char* mode : c.modes) {
      // The trace adds the case and mode to each failure reported inside run, which otherwise
      // would show only a line shared by all cases. It ends with the iteration.
      SCOPED_TRACE(std::string(c.name) + " in " + mode + " mode");
      // The table is const and a case runs once per mode, so the messages are adapted in a copy.
      Case here = c;
      // Messages name the case's folder.
      for (auto& [m, errors] : here.errors) {
        for (std::string& e : errors) {
          if (size_t at = e.find("DIR/"); at != std::string::npos) e.replace(at, 3, dir_.path().string());
        }
      }
      run(here, mode);
    }
  }
}

// Saves into files where other tags hold the same values as the edited field: a city named like
// the title, persons named like the caption, face regions named like the artist or a keyword, a
// resolution equal to a keyword. Only the edited field's own copies change; lists change element
// by element and hierarchies keep the paths below a removed middle level; the rating's
// percentages follow it; unmarked UTF-8 IPTC stays UTF-8; an ISO read from the maker notes fails.
TEST_F(SaveReadBackTest, SavesChangeOnlyTheEditedFieldsOwnCopies) {
  // These tags follow from any write into a file's IPTC: the character set marker, the record
  // versions and the digests. They may change along with the edited tag without counting as
  // damage.
  const std::set<std::string> iptc_block = {"CodedCharacterSet", "EnvelopeRecordVersion", "ApplicationRecordVersion",
                                            "CurrentIPTCDigest", "IPTCDigest"};
  // Takes the case's own tags by value and returns them with the block added, so the shared set
  // stays as it is.
  auto with_iptc_block = [&](std::set<std::string> tags) {
    tags.insert(iptc_block.begin(), iptc_block.end());
    return tags;
  };
  // ExifTool's structure syntax, with braces for a structure and brackets for a list. The face
  // named Anna equals both the artist and a keyword that the faces case removes, and neither edit
  // may reach it.
  const std::string regions =
      "-XMP-mwg-rs:RegionInfo={AppliedToDimensions={W=100,H=100,Unit=pixel},RegionList=["
      "{Name=Anna,Type=Face,Area={X=0.5,Y=0.5,W=0.1,H=0.1,Unit=normalized}},"
      "{Name=Bob,Type=Face,Area={X=0.2,Y=0.2,W=0.1,H=0.1,Unit=normalized}}]}";
  // The comma normally separates fields in a structure, so each one inside the rectangle is
  // escaped with a bar. ExifTool stores the value as "0.1, 0.1, 0.2, 0.2".
  const std::string mp_regions = "-XMP-MP:RegionInfoMP={Regions=[{PersonDisplayName=Anna,Rectangle=0.1|, 0.1|, 0.2|, 0.2}]}";
  // A sidecar another program made, holding fields and namespaces the program doesn't write.
  const std::string side_categories =
      "-XMP-acdsee:Categories=<Categories><Category Assigned=\"1\">Places<Category Assigned=\"1\">Paris"
      "</Category></Category><Category Assigned=\"1\">night</Category></Categories>";
  // Paris appears here as keyword, title, city, the last level of a hierarchy and a category. Two
  // cases start from this one sidecar: one removes the keyword and the other changes the title,
  // and each may alter only its own copies. It is written in a separate process because it
  // includes face regions.
  const Prepare others_sidecar = exiftool_writes_alone(
      {"-XMP-dc:Subject=Paris", "-XMP-dc:Subject=night", "-XMP-dc:Title=Paris", "-XMP-photoshop:City=Paris",
       "-XMP-iptcExt:PersonInImage=Anna", "-XMP-iptcExt:PersonInImage=Bob", regions,
       "-XMP-lr:HierarchicalSubject=Places|France|Paris", "-XMP-lr:HierarchicalSubject=Times|night",
       side_categories});
  // Tags that neither of those two cases may touch, kept in one place so both make the same
  // demand.
  const Readings others_sidecar_kept = {{"XMP-photoshop:City", "Paris"},
                                        {"XMP-iptcExt:PersonInImage", "Anna, Bob"},
                                        {"XMP-mwg-rs:RegionName", "Anna, Bob"}};
  // Adds the shared readings to a case's own, so one comparison covers what changed and what had
  // to stay.
  auto with_kept = [&](Readings readings) {
    readings.insert(others_sidecar_kept.begin(), others_sidecar_kept.end());
    return readings;
  };
  // In the middle-level case France is removed. "Places|France" goes because France is its last
  // level, but "Places|France|Paris" and the longer paths stay, so TagsList is not even allowed to
  // change. In the rating case 3 stars stood beside 50 percent, and 4 stars must bring both
  // percentage tags to 75.
  const Case cases[] = {
      {.name = "keywords-and-city",
       .shots = {{"Canon.jpg", "city.jpg", {{}, std::vector<std::string>{"night"}}}},
       .prepare = exiftool_writes({"-XMP-dc:Subject=Paris", "-XMP-dc:Subject=night", "-IPTC:Keywords=Paris",
                                   "-IPTC:Keywords=night", "-XMP-photoshop:City=Paris", "-IPTC:City=Paris",
                                   "-XMP-iptcExt:LocationShownCity=Paris"}),
       .modes = {"direct", "sidecar"},
       .keywords = std::vector<std::string>{"night"},
       .exiftool_file = {{"XMP-dc:Subject", "night"}, {"IPTC:Keywords", "night"}, {"XMP-photoshop:City", "Paris"},
                         {"IPTC:City", "Paris"}, {"XMP-iptcExt:LocationShownCity", "Paris"}},
       .exiv2_file = {{"Xmp.dc.subject", "night"}, {"Xmp.photoshop.City", "Paris"}, {"Iptc.Application2.City", "Paris"}},
       .exiftool_sidecar = {{"XMP-dc:Subject", "night"}, {"XMP-photoshop:City", kAbsent}},
       .exiv2_sidecar = {{"Xmp.dc.subject", "night"}},
       .may_change = with_iptc_block({"Subject", "Keywords"})},
      {.name = "title-and-city",
       .shots = {{"Canon.jpg", "title.jpg", {{{"title", "Paris by night"}}, std::nullopt}}},
       .prepare = exiftool_writes({"-XMP-dc:Title=Paris", "-IPTC:ObjectName=Paris", "-XMP-photoshop:City=Paris",
                                   "-IPTC:City=Paris"}),
       .modes = {"direct", "sidecar"},
       .library = {{"title", "Paris by night"}},
       .exiftool_file = {{"XMP-dc:Title", "Paris by night"}, {"IPTC:ObjectName", "Paris by night"},
                         {"XMP-photoshop:City", "Paris"}, {"IPTC:City", "Paris"}},
       .exiv2_file = {{"Xmp.dc.title", "Paris by night"}, {"Xmp.photoshop.City", "Paris"},
                      {"Iptc.Application2.City", "Paris"}},
       .exiftool_sidecar = {{"XMP-dc:Title", "Paris by night"}, {"XMP-photoshop:City", kAbsent}},
       .exiv2_sidecar = {{"Xmp.dc.title", "Paris by night"}},
       .may_change = with_iptc_block({"Title", "ObjectName"})},
      {.name = "caption-and-persons",
       .shots = {{"Canon.jpg", "caption.jpg", {{{"caption", "Two people"}}, std::nullopt}}},
       .prepare = exiftool_writes({"-XMP-dc:Description=Anna", "-XMP-iptcExt:PersonInImage=Anna",
                                   "-XMP-iptcExt:PersonInImage=Bob"}),
       .modes = {"direct", "sidecar"},
       .library = {{"caption", "Two people"}},
       .exiftool_file = {{"XMP-dc:Description", "Two people"}, {"XMP-iptcExt:PersonInImage", "Anna, Bob"}},
       .exiv2_file = {{"Xmp.dc.description", "Two people"}, {"Xmp.iptcExt.PersonInImage", "Anna, Bob"}},
       .exiftool_sidecar = {{"XMP-dc:Description", "Two people"}},
       .exiv2_sidecar = {{"Xmp.dc.description", "Two people"}},
       .may_change = {"Description", "ImageDescription"}},
      {.name = "artist-keyword-and-face-regions",
       .shots = {{"Canon.jpg", "faces.jpg", {{{"artist", "Carl"}}, std::vector<std::string>{"sea"}}}},
       .prepare = exiftool_writes_alone({"-Artist=Anna", "-XMP-dc:Creator=Anna", regions, mp_regions,
                                   "-XMP-dc:Subject=Anna", "-XMP-dc:Subject=sea"}),
       .modes = {"direct", "sidecar"},
       .library = {{"artist", "Carl"}},
       .keywords = std::vector<std::string>{"sea"},
       .exiftool_file = {{"IFD0:Artist", "Carl"}, {"XMP-dc:Creator", "Carl"}, {"XMP-dc:Subject", "sea"}},
       .exiv2_file = {{"Exif.Image.Artist", "Carl"},
                      {"Xmp.dc.subject", "sea"},
                      {"Xmp.mwg-rs.Regions/mwg-rs:RegionList[1]/mwg-rs:Name", "Anna"},
                      {"Xmp.mwg-rs.Regions/mwg-rs:RegionList[2]/mwg-rs:Name", "Bob"},
                      {"Xmp.MP.RegionInfo/MPRI:Regions[1]/MPReg:PersonDisplayName", "Anna"}},
       .exiftool_sidecar = {{"XMP-dc:Creator", "Carl"}, {"XMP-dc:Subject", "sea"}},
       .exiv2_sidecar = {{"Xmp.dc.creator", "Carl"}},
       .may_change = {"Artist", "Creator", "Subject"}},
      {.name = "keywords-in-another-programs-sidecar",
       .shots = {{"Canon.jpg", "others-keywords.jpg", {{}, std::vector<std::string>{"night"}}}},
       .sidecar = others_sidecar,
       .modes = {"sidecar"},
       .library = {{"title", "Paris"}},
       .keywords = std::vector<std::string>{"night"},
       .exiftool_sidecar = with_kept({{"XMP-dc:Subject", "night"},
                                      {"XMP-dc:Title", "Paris"},
                                      {"XMP-lr:HierarchicalSubject", "Times|night"},
                                      {"XMP-acdsee:Categories",
                                       "<Categories><Category Assigned=\"1\">Places</Category><Category "
                                       "Assigned=\"1\">night</Category></Categories>"}}),
       .exiv2_sidecar = {{"Xmp.dc.subject", "night"}, {"Xmp.photoshop.City", "Paris"}},
       .may_change = {"Subject", "HierarchicalSubject", "Categories"}},
      {.name = "title-in-another-programs-sidecar",
       .shots = {{"Canon.jpg", "others-title.jpg", {{{"title", "Paris by night"}}, std::nullopt}}},
       .sidecar = others_sidecar,
       .modes = {"sidecar"},
       .library = {{"title", "Paris by night"}},
       .keywords = std::vector<std::string>{"night", "Paris"},  // the library lists them by name
       .exiftool_sidecar = with_kept({{"XMP-dc:Title", "Paris by night"},
                                      {"XMP-dc:Subject", "Paris, night"},
                                      {"XMP-lr:HierarchicalSubject", "Places|France|Paris, Times|night"}}),
       .exiv2_sidecar = {{"Xmp.dc.title", "Paris by night"}, {"Xmp.photoshop.City", "Paris"}},
       .may_change = {"Title"}},
      {.name = "keyword-equal-to-resolution",
       .shots = {{"Canon.jpg", "res.jpg", {{}, std::vector<std::string>{"sea"}}}},
       .prepare = exiftool_writes({"-XMP-dc:Subject=180", "-XMP-dc:Subject=sea"}),
       .modes = {"direct"},
       .keywords = std::vector<std::string>{"sea"},
       .exiftool_file = {{"XMP-dc:Subject", "sea"}, {"IFD0:XResolution", "180"}, {"IFD0:YResolution", "180"}},
       .exiv2_file = {{"Exif.Image.XResolution", "180"}, {"Xmp.dc.subject", "sea"}},
       .may_change = {"Subject"}},
      {.name = "middle-level-removed",
       .shots = {{"Canon.jpg", "tree.jpg", {{}, std::vector<std::string>{"Paris", "Louvre"}}}},
       .prepare = exiftool_writes({"-XMP-dc:Subject=Paris", "-XMP-dc:Subject=France", "-XMP-dc:Subject=Louvre",
                                   "-XMP-lr:HierarchicalSubject=Places|France",
                                   "-XMP-lr:HierarchicalSubject=Places|France|Paris",
                                   "-XMP-lr:HierarchicalSubject=Places|France|Paris|Louvre",
                                   "-XMP-digiKam:TagsList=Places/France/Paris/Louvre"}),
       .modes = {"direct"},
       .keywords = std::vector<std::string>{"Louvre", "Paris"},
       .exiftool_file = {{"XMP-dc:Subject", "Paris, Louvre"},
                         {"XMP-lr:HierarchicalSubject", "Places|France|Paris, Places|France|Paris|Louvre"},
                         {"XMP-digiKam:TagsList", "Places/France/Paris/Louvre"}},
       .exiv2_file = {{"Xmp.lr.hierarchicalSubject", "Places|France|Paris, Places|France|Paris|Louvre"}},
       .may_change = {"Subject", "HierarchicalSubject"}},
      {.name = "unmarked-utf8-iptc-keywords",
       .shots = {{"Canon.jpg", "zurich.jpg", {{}, std::vector<std::string>{"Zürich"}}}},
       .prepare = exiftool_writes({"-charset", "iptc=UTF8", "-IPTC:Keywords=Zürich", "-IPTC:Keywords=night"}),
       .modes = {"direct", "sidecar"},
       .keywords = std::vector<std::string>{"Zürich"},
       .exiftool_file = {{"IPTC:Keywords", "Zürich"}, {"XMP-dc:Subject", "Zürich"}, {"IPTC:CodedCharacterSet", "UTF8"}},
       .exiv2_file = {{"Iptc.Application2.Keywords", "Zürich"}, {"Xmp.dc.subject", "Zürich"}},
       .exiftool_sidecar = {{"XMP-dc:Subject", "Zürich"}},
       .exiv2_sidecar = {{"Xmp.dc.subject", "Zürich"}},
       .may_change = with_iptc_block({"Keywords", "Subject"})},
      {.name = "rating-percentages",
       .shots = {{"Canon.jpg", "stars.jpg", {{{"rating", "4"}}, std::nullopt}}},
       .prepare = exiftool_writes({"-XMP-xmp:Rating=3", "-IFD0:Rating=3", "-IFD0:RatingPercent=50",
                                   "-XMP-microsoft:RatingPercent=50"}),
       .modes = {"direct", "sidecar"},
       .library = {{"rating", "4"}},
       .exiftool_file = {{"XMP-xmp:Rating", "4"}, {"IFD0:Rating", "4"}, {"IFD0:RatingPercent", "75"},
                         {"XMP-microsoft:RatingPercent", "75"}},
       .exiv2_file = {{"Exif.Image.RatingPercent", "75"}, {"Xmp.MicrosoftPhoto.Rating", "75"}},
       .exiftool_sidecar = {{"XMP-xmp:Rating", "4"}},
       .exiv2_sidecar = {{"Xmp.xmp.Rating", "4"}},
       .may_change = {"Rating", "RatingPercent"}},
      {.name = "iso-in-maker-notes",
       .shots = {{"Canon.jpg", "iso.jpg", {{{"iso", "400"}}, std::nullopt}}},
       .modes = {"direct", "sidecar"},
       .errors = {{"direct", {"ISO not saved: a read of the file takes it from the camera's maker notes, which a "
                              "save doesn't change (sidecar mode can save it)"}}},
       .library = {{"iso", "400"}},
       .exiftool_sidecar = {{"XMP-exif:ISO", "400"}},
       .exiv2_sidecar = {{"Xmp.exif.ISOSpeedRatings", "400"}},
       .may_change = {"ISO"}},
  };
  // The expected messages here contain no path, so the cases run as they stand.
  for (const Case& c : cases) {
    for (const char* mode : c.modes) {
      SCOPED_TRACE(std::string(c.name) + " in " + mode + " mode");
      run(c, mode);
    }
  }
}

// Photos whose writes end together are read back in a few runs at once, each run taking the files
// queued when it starts: every caller still gets its own file's record, as a read alone gives it.
TEST(ReadBacksTest, CallersAtOnceEachGetTheirOwnFilesRecord) {
  // Twelve files, four cameras in three rounds. Neighbours in the list come from different
  // cameras, so a record handed to the wrong caller shows up as a difference.
  testing::TempDir dir;
  std::vector<std::string> files;
  for (int round = 0; round < 3; ++round) {
    for (const char* name : {"Canon.jpg", "Nikon.jpg", "Sony.jpg", "Pentax.jpg"}) {
      const fs::path copy = dir / (std::to_string(round) + name);
      // The copy first arrives under the fixture's own name and is renamed at once, to 0Canon.jpg
      // in the first round, so that the next round can copy the same fixture into the folder
      // again.
      fs::rename(testing::copy_fixture(name, dir.path()), copy);
      files.push_back(copy.string());
    }
  }
  std::vector<ordered_json> alone;
  for (const std::string& file : files) {
    // A new reader for each file has no other caller to share a run with, which makes its record
    // the reference for the shared reads.
    ReadBacks one;
    alone.push_back(one.read(file));
  }
  // Two runs against twelve callers: once both are busy, the later callers have to queue and share
  // a run, which is the path under test.
  ReadBacks reads(2);
  // Sized before the threads start, so each one assigns to an element of its own and the vector
  // never moves. No lock is needed for that.
  std::vector<ordered_json> together(files.size());
  std::vector<std::thread> callers;
  for (size_t i = 0; i < files.size(); ++i) {
    // The index is captured by value because the loop changes it while the threads run. The rest
    // is captured by reference and outlives them, since they are joined below.
    callers.emplace_back([&, i] { together[i] = reads.read(files[i]); });
  }
  // All callers are joined before any result is read. A thread object destroyed while still
  // joinable would end the whole test program.
  for (std::thread& t : callers) t.join();
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(together[i], alone[i]) << files[i];
    // Two empty records would also be equal, so the camera's make must be present. The key has
    // both group levels because the read asks for "-G0:1", and a missing key yields the empty
    // default and fails.
    EXPECT_NE(together[i].value("EXIF:IFD0:Make", ""), "") << files[i];
  }
}

}  // namespace
}  // namespace phorvex
