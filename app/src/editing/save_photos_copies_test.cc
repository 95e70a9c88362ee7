// Saves reach every copy of a field: IPTC text goes in as UTF-8 with its marker (older Latin text
// kept as the same characters), a value IPTC holds only in part is saved whole elsewhere and named
// in a warning, clears and keyword removals take Windows' copies along, and long texts are held
// wherever the photo's metadata can hold them. Each case is checked in the save's answer, the
// library after a rescan, ExifTool's and exiv2's reading of the file and the sidecar, and a whole
// dump of the file before and after.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "app/platform/fake_shell.h"
#include "app/platform/process_runner.h"
#include "app/src/catalog/photo.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/core/error.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/save_photos.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/rescan.h"
#include "app/src/keywords/empty_keyword_list.h"
#include "app/src/keywords/keywords.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/imported_catalog_test.h"
#include "tests/metadata_dump.h"
#include "tests/metadata_reads.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::dump_changes;
using testing::metadata_dump;
using testing::exiftool_reads;
using testing::exiv2_reads;
using testing::kAbsent;
using testing::Readings;

// The count is of copies, not of bytes or characters on screen: repeated("🌅", 10000) is 40,000
// bytes, because the emoji takes four bytes in UTF-8. Zero copies give an empty string.
std::string repeated(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The title, caption and keyword are each longer than the IPTC limit named in the expected
// warnings: 79 bytes against 64, 2500 against 2000, and 70 against 64. Shortening one of them to
// its limit or below would turn the warning cases into plain saves.
const std::string kLongTitle = repeated("t", 79);
const std::string kLongCaption = repeated("c", 2500);
const std::string kLongKeyword = repeated("k", 70);
// 40 × 1024 is 40,960 bytes. With one byte for the terminator and the 16 bytes of the lens text in
// Canon.jpg, that makes the 40,977 bytes quoted in the refusals.
const std::string k40KbCaption = repeated("x", 40 * 1024);
// Few characters but many bytes: 10,000 × 4 is 40,000, plus the terminator and the 16-byte lens
// text gives the 40,017 in the expected refusal. A limit counted in characters would let this
// caption through.
const std::string kEmojiCaption = repeated("🌅", 10000);
// Neither the Hebrew letters nor the emoji exist in Latin-1, so this title survives in IPTC only
// if the text is stored as UTF-8 and marked as such.
const std::string kHebrewTitle = "שלום 🌅";
const std::string kTokyo = "東京";

// Windows' copies of the title, caption, artist and keywords, beside the XMP ones.
const std::vector<std::string> kWindowsCopies = {
    "-XPTitle=Old title", "-XPComment=Old caption", "-XPAuthor=Old artist", "-XPKeywords=one;two",
    "-XMP-microsoft:LastKeywordXMP=one", "-XMP-microsoft:LastKeywordXMP=two",
    "-XMP-microsoft:LastKeywordIPTC=one", "-XMP-microsoft:LastKeywordIPTC=two",
    "-XMP-dc:Subject=one", "-XMP-dc:Subject=two", "-XMP-dc:Title=Old title",
    "-XMP-dc:Description=Old caption", "-XMP-dc:Creator=Old artist"};

// What the user changes before the save. Both parts may be left out: run and save_edit skip the
// field call for an empty list and the keyword call for a missing one.
struct Edit {
  // An empty value clears the field. The pairs go into one apply_field_edits_together call, so
  // their texts are judged as one edit.
  std::vector<std::pair<std::string, std::string>> fields;  // key, value as typed
  // No value leaves the photo's keywords alone, while an empty list removes them all. The two must
  // stay distinct: keywords-cleared passes an empty list, date-digitized passes nullopt.
  std::optional<std::vector<std::string>> keywords;         // the photo's new keyword list
};

// One row of the table, run once for each of its modes. The rows use designated initializers,
// which must follow the order of declaration here, so moving a member means reordering the rows. A
// member left out is empty, and most empty expectations check nothing; an empty edit_error or
// warnings list, however, asserts that there was no refusal or no warning.
struct Case {
  // Also the name of the folder the case works in, so it must be unique in the table and usable as
  // a directory name.
  const char* name;
  const char* fixture;
  std::vector<std::string> prepare;  // ExifTool arguments another program wrote the file with
  std::vector<const char*> modes;
  Edit edit;
  // Compared in direct mode only; in sidecar mode the same edit must be accepted. When a refusal
  // is expected, direct mode ends before the save, so the direct readings of that case are never
  // reached.
  std::string edit_error;              // the edit's refusal, when it is refused
  // Expected in direct mode only. The same edit saved into a sidecar must give an empty list, as
  // XMP has no such length limits.
  std::vector<std::string> warnings;   // the answer's warnings, in order
  // A field mapped to no value must be missing from the library. Fields not named here are not
  // checked.
  std::map<std::string, std::optional<std::string>> library;  // after a rescan: field -> value
  // In the library's order, not the file's: iptc-limits expects ExifTool, IPTC, the long k
  // keyword, Test, although the file lists Test before IPTC.
  std::optional<std::vector<std::string>> keywords;           // after a rescan
  // The keys choose which tags are read and the values are what must come back, so one map serves
  // as both question and answer. kAbsent asks for a tag that isn't there, which differs from an
  // empty string, a tag present with nothing in it.
  Readings exiftool_file, exiv2_file;          // direct mode: the photo
  Readings exiftool_sidecar, exiv2_sidecar;    // sidecar mode: its sidecar
  // A permission, not a demand: a tag listed here may also stay as it was. That a change did
  // happen is shown by the readings; this set shows that nothing else moved with it.
  std::set<std::string> may_change;  // direct mode: the tags whose dump lines may change
};

class SaveEveryCopyTest : public testing::ImportedCatalogTest {
 protected:

  // Takes one case through prepare, import, edit, save and rescan, then compares. A failed ASSERT
  // leaves only this function, so the loop in the test goes on to the next mode or case.
  void run(const Case& c, const std::string& mode) {
    const bool direct = mode == "direct";
    // A folder for each mode and case keeps a sidecar written by one run away from the photo of
    // another, although most cases copy the same fixture.
    const fs::path folder = dir_ / mode / c.name;
    fs::create_directories(folder);
    const fs::path file = testing::copy_fixture(c.fixture, folder);
    // The sidecar sits beside the photo under the same stem: Canon.jpg has Canon.xmp.
    const fs::path side = fs::path(file).replace_extension("xmp");
    // Must come before the import, so that the library reads the tags these arguments write.
    if (!c.prepare.empty()) {
      ExifToolCommand cmd = exiftool_command_inner();
      // Without this ExifTool would leave a backup copy named Canon.jpg_original in the folder
      // about to be imported.
      cmd.arg("-overwrite_original");
      for (const std::string& a : c.prepare) cmd.arg(a);
      ASSERT_TRUE(cmd.arg(file.string()).output().success());
    }
    // Set before the edit as well as the save, because an edit is judged by the mode in force: the
    // 40 KB caption is refused in direct mode and accepted in sidecar mode.
    set_write_mode(state_, mode);
    ASSERT_EQ(import_folder(shell_, state_, folder.string())["failed"], 0);
    const int64_t id = id_of(file);
    // Taken after the preparation, so the later comparison shows what the edit and save did and
    // not what ExifTool wrote to set the case up.
    const std::vector<std::string> before = metadata_dump(file);

    std::string refused;
    // A refusal arrives as a thrown Error, and its text is kept for comparison. If the fields are
    // refused, the keyword call below them is skipped.
    try {
      std::vector<FieldValue> fields;
      for (const auto& [key, value] : c.edit.fields) fields.push_back({key, value});
      if (!fields.empty()) state_.db.with([&](Db& db) { apply_field_edits_together(db, id, fields); });
      if (c.edit.keywords) state_.db.with([&](Db& db) { set_photo_keywords_inner(db, id, *c.edit.keywords); });
    } catch (const Error& e) {
      refused = e.what();
    }
    EXPECT_EQ(refused, direct ? c.edit_error : "");
    // A refused edit must leave no trace: the photo isn't pending and the file reads as before.
    // There is nothing to save then, so the run ends here.
    if (!refused.empty()) {
      EXPECT_FALSE(photo(id).dirty);
      EXPECT_EQ(metadata_dump(file), before);
      return;
    }

    ordered_json warnings = ordered_json::array();
    if (direct) {
      for (const std::string& w : c.warnings) {
        warnings.push_back({{"photoId", id}, {"filename", c.fixture}, {"warning", w}});
      }
    }
    // The whole answer is compared, so an unexpected warning or failure shows up even in cases
    // that name none.
    const ordered_json answer = save_photos(state_, {id});
    EXPECT_EQ(answer, (ordered_json{{"updated", 1}, {"failures", ordered_json::array()}, {"warnings", warnings}}));

    // The edit already put the new values into the library, so checking it straight after the save
    // would prove little. The rescan makes the checks below depend on what was written to disk.
    rescan_folder(shell_, state_, folder_id(folder));
    const Photo after = photo(id);
    EXPECT_FALSE(after.dirty);
    for (const auto& [key, value] : c.library) EXPECT_EQ(testing::field_of(after, key), value) << key;
    if (c.keywords) {
      EXPECT_EQ(after.keywords, *c.keywords);
    }

    if (direct) {
      EXPECT_EQ(exiftool_reads(file, c.exiftool_file), c.exiftool_file);
      EXPECT_EQ(exiv2_reads(file, c.exiv2_file), c.exiv2_file);
      // Each change line begins with two characters, "+ " or "- ", which are cut off before the
      // tag is taken from it. A tag that was replaced appears once with each sign, and both lines
      // must be permitted.
      for (const std::string& line : dump_changes(before, metadata_dump(file))) {
        EXPECT_TRUE(c.may_change.count(testing::dump_tag(line.substr(2)))) << line;
      }
    } else {
      EXPECT_EQ(exiftool_reads(side, c.exiftool_sidecar), c.exiftool_sidecar);
      EXPECT_EQ(exiv2_reads(side, c.exiv2_sidecar), c.exiv2_sidecar);
      EXPECT_EQ(metadata_dump(file), before);  // the photo itself is never written
      // A keyword list is never a list of empty entries.
      if (fs::exists(side)) {
        EXPECT_EQ(with_empty_keyword_list(testing::read_file(side)), std::nullopt);
      }
    }
  }

  // Saves `fields` and `keywords` of the photo at `file` and expects it saved.
  void save_edit(const fs::path& file, const Edit& edit) {
    // Uses the write mode the test has set. Unlike run, it makes both edits in one db.with call
    // and catches nothing, so a refused edit fails the test with its exception. The exact answer
    // expected also rules out warnings.
    const int64_t id = id_of(file);
    std::vector<FieldValue> fields;
    for (const auto& [key, value] : edit.fields) fields.push_back({key, value});
    state_.db.with([&](Db& db) {
      if (!fields.empty()) apply_field_edits_together(db, id, fields);
      if (edit.keywords) set_photo_keywords_inner(db, id, *edit.keywords);
    });
    EXPECT_EQ(save_photos(state_, {id}).dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  }

};

// Some rows prove a point by what may_change leaves out. In latin-iptc the caption and by-line are
// missing from it, so they must read the same after the switch to UTF-8. In utf8-iptc
// CodedCharacterSet is missing, since the file already carries the marker. In line-ends,
// "a\rb\r\n" must come back as "a\nb": a lone return becomes a newline and the line end at the
// close is dropped.
TEST_F(SaveEveryCopyTest, EveryCopyHoldsWhatTheUserSaved) {
  // Stands for a field the library must not have. An empty string in its place would expect a
  // field that is present but blank.
  const std::optional<std::string> none;
  const Case cases[] = {
      {.name = "latin-iptc",
       .fixture = "Canon.jpg",
       // Written as Latin text without the UTF-8 marker, as older programs do.
       .prepare = {"-IPTC:ObjectName=Old", "-IPTC:Keywords=old", "-IPTC:Caption-Abstract=Café naïve",
                   "-IPTC:By-line=Zoë"},
       .modes = {"direct", "sidecar"},
       .edit = {{{"title", kHebrewTitle}}, std::vector<std::string>{"old", kTokyo}},
       .library = {{"title", kHebrewTitle}, {"caption", "Café naïve"}, {"artist", "Zoë"}},
       .keywords = std::vector<std::string>{"old", kTokyo},
       .exiftool_file = {{"IPTC:ObjectName", kHebrewTitle},
                         {"IPTC:Keywords", "old, " + kTokyo},
                         {"IPTC:Caption-Abstract", "Café naïve"},
                         {"IPTC:By-line", "Zoë"},
                         {"IPTC:CodedCharacterSet", "UTF8"},
                         {"XMP-dc:Title", kHebrewTitle}},
       .exiv2_file = {{"Iptc.Application2.ObjectName", kHebrewTitle},
                      {"Iptc.Application2.Keywords", "old, " + kTokyo},
                      {"Iptc.Application2.Caption", "Café naïve"},
                      {"Iptc.Application2.Byline", "Zoë"},
                      {"Xmp.dc.title", kHebrewTitle}},
       .exiftool_sidecar = {{"XMP-dc:Title", kHebrewTitle}, {"XMP-dc:Subject", "old, " + kTokyo}},
       .exiv2_sidecar = {{"Xmp.dc.title", kHebrewTitle}, {"Xmp.dc.subject", "old, " + kTokyo}},
       .may_change = {"ObjectName", "Keywords", "CodedCharacterSet", "EnvelopeRecordVersion", "Title",
                      "Subject", "CurrentIPTCDigest"}},
      {.name = "utf8-iptc",
       .fixture = "Canon.jpg",
       .prepare = {"-IPTC:CodedCharacterSet=UTF8", "-IPTC:ObjectName=Über", "-IPTC:Keywords=café"},
       .modes = {"direct"},
       .edit = {{{"title", "Ωmega"}}, std::vector<std::string>{"café", kTokyo}},
       .library = {{"title", "Ωmega"}},
       .keywords = std::vector<std::string>{"café", kTokyo},
       .exiftool_file = {{"IPTC:ObjectName", "Ωmega"}, {"IPTC:Keywords", "café, " + kTokyo}},
       .exiv2_file = {{"Iptc.Application2.ObjectName", "Ωmega"},
                      {"Iptc.Application2.Keywords", "café, " + kTokyo}},
       .may_change = {"ObjectName", "Keywords", "Title", "Subject", "CurrentIPTCDigest"}},
      {.name = "iptc-limits",
       .fixture = "IPTC.jpg",
       .modes = {"direct", "sidecar"},
       .edit = {{{"title", kLongTitle}, {"caption", kLongCaption}},
                std::vector<std::string>{"ExifTool", "Test", "IPTC", kLongKeyword}},
       .warnings = {"Title is longer than the 64 bytes IPTC ObjectName holds: IPTC keeps it shortened, XMP "
                    "holds all of it",
                    "Caption is longer than the 2000 bytes IPTC Caption-Abstract holds: IPTC keeps it "
                    "shortened, XMP and EXIF hold all of it",
                    "Keyword \"" + kLongKeyword + "\" is longer than the 64 bytes IPTC Keywords holds: IPTC "
                    "keeps it shortened, XMP holds all of it"},
       .library = {{"title", kLongTitle}, {"caption", kLongCaption}},
       .keywords = std::vector<std::string>{"ExifTool", "IPTC", kLongKeyword, "Test"},
       .exiftool_file = {{"XMP-dc:Title", kLongTitle},
                         {"XMP-dc:Description", kLongCaption},
                         {"IFD0:ImageDescription", kLongCaption},
                         {"IPTC:ObjectName", repeated("t", 64)},
                         {"IPTC:Caption-Abstract", repeated("c", 2000)},
                         {"IPTC:Keywords", "ExifTool, Test, IPTC, " + repeated("k", 64)},
                         {"XMP-dc:Subject", "ExifTool, Test, IPTC, " + kLongKeyword}},
       .exiv2_file = {{"Xmp.dc.title", kLongTitle}, {"Exif.Image.ImageDescription", kLongCaption}},
       .exiftool_sidecar = {{"XMP-dc:Title", kLongTitle}, {"XMP-dc:Description", kLongCaption},
                            {"XMP-dc:Subject", "ExifTool, Test, IPTC, " + kLongKeyword}},
       .exiv2_sidecar = {{"Xmp.dc.title", kLongTitle}, {"Xmp.dc.description", kLongCaption}},
       // The file had no EXIF: the block made for the caption comes with the tags EXIF requires.
       .may_change = {"ObjectName", "Caption-Abstract", "CodedCharacterSet", "EnvelopeRecordVersion", "Title",
                      "Description", "ImageDescription", "CurrentIPTCDigest", "Keywords", "Subject",
                      "ExifByteOrder", "ResolutionUnit",
                      "XResolution", "YResolution", "YCbCrPositioning"}},
      {.name = "windows-clears",
       .fixture = "Canon.jpg",
       .prepare = kWindowsCopies,
       .modes = {"direct", "sidecar"},
       .edit = {{{"title", ""}, {"caption", ""}, {"artist", ""}}, std::vector<std::string>{}},
       .library = {{"title", none}, {"caption", none}, {"artist", none}},
       .keywords = std::vector<std::string>{},
       .exiftool_file = {{"IFD0:XPTitle", kAbsent},
                         {"IFD0:XPComment", kAbsent},
                         {"IFD0:XPAuthor", kAbsent},
                         {"IFD0:XPKeywords", kAbsent},
                         {"XMP-microsoft:LastKeywordXMP", kAbsent},
                         {"XMP-microsoft:LastKeywordIPTC", kAbsent},
                         {"XMP-dc:Subject", kAbsent},
                         {"XMP-dc:Title", kAbsent}},
       .exiv2_file = {{"Exif.Image.XPTitle", kAbsent},
                      {"Exif.Image.XPComment", kAbsent},
                      {"Exif.Image.XPAuthor", kAbsent},
                      {"Exif.Image.XPKeywords", kAbsent},
                      {"Xmp.MicrosoftPhoto.LastKeywordXMP", kAbsent},
                      {"Xmp.MicrosoftPhoto.LastKeywordIPTC", kAbsent}},
       .exiftool_sidecar = {{"XMP-microsoft:LastKeywordXMP", kAbsent}, {"XMP-dc:Title", ""}},
       .exiv2_sidecar = {{"Xmp.MicrosoftPhoto.LastKeywordXMP", kAbsent}},
       .may_change = {"XPTitle", "XPComment", "XPAuthor", "XPKeywords", "LastKeywordXMP", "LastKeywordIPTC",
                      "Subject", "Title", "Description", "Creator"}},
      {.name = "windows-keyword-removed",
       .fixture = "Canon.jpg",
       .prepare = kWindowsCopies,
       .modes = {"direct"},
       .edit = {{}, std::vector<std::string>{"two"}},
       .keywords = std::vector<std::string>{"two"},
       .exiftool_file = {{"IFD0:XPKeywords", "two"},
                         {"XMP-microsoft:LastKeywordXMP", "two"},
                         {"XMP-microsoft:LastKeywordIPTC", "two"},
                         {"XMP-dc:Subject", "two"}},
       .exiv2_file = {{"Exif.Image.XPKeywords", "two"},
                      {"Xmp.MicrosoftPhoto.LastKeywordXMP", "two"},
                      {"Xmp.MicrosoftPhoto.LastKeywordIPTC", "two"},
                      {"Xmp.dc.subject", "two"}},
       .may_change = {"XPKeywords", "LastKeywordXMP", "LastKeywordIPTC", "Subject"}},
      {.name = "date-digitized",
       .fixture = "Canon.jpg",
       .prepare = {"-XMP-exif:DateTimeDigitized=2003:12:04 06:46:52"},
       .modes = {"direct"},
       .edit = {{{"dateTaken", ""}}, std::nullopt},
       .library = {{"dateTaken", none}},
       .exiftool_file = {{"XMP-exif:DateTimeDigitized", kAbsent},
                         {"ExifIFD:DateTimeOriginal", kAbsent},
                         {"ExifIFD:CreateDate", kAbsent}},
       .exiv2_file = {{"Xmp.exif.DateTimeDigitized", kAbsent}, {"Exif.Photo.DateTimeOriginal", kAbsent}},
       .may_change = {"DateTimeDigitized", "DateTimeOriginal", "CreateDate", "ModifyDate"}},
      {.name = "keywords-cleared",
       .fixture = "IPTC.jpg",
       .modes = {"direct", "sidecar"},
       .edit = {{}, std::vector<std::string>{}},
       .keywords = std::vector<std::string>{},
       .exiftool_file = {{"IPTC:Keywords", kAbsent}, {"XMP-dc:Subject", kAbsent}},
       .exiv2_file = {{"Iptc.Application2.Keywords", kAbsent}, {"Xmp.dc.subject", kAbsent}},
       // The empty list: ExifTool shows the tag with nothing in it, exiv2 a bag of no entries.
       .exiftool_sidecar = {{"XMP-dc:Subject", ""}},
       .exiv2_sidecar = {{"Xmp.dc.subject", ""}},
       .may_change = {"Keywords", "CurrentIPTCDigest"}},
      {.name = "40kb-caption",
       .fixture = "Canon.jpg",
       .modes = {"direct", "sidecar"},
       .edit = {{{"caption", k40KbCaption}}, std::nullopt},
       .edit_error = "Caption is too long for the photo's file: its EXIF text would take 40977 bytes, and one "
                     "EXIF block (64 KB in all, camera data included) has room for 32768 bytes of text "
                     "(sidecar mode has no such limit)",
       .library = {{"caption", k40KbCaption}},
       .exiftool_sidecar = {{"XMP-dc:Description", k40KbCaption}},
       .exiv2_sidecar = {{"Xmp.dc.description", k40KbCaption}}},
      {.name = "emoji-caption",
       .fixture = "Canon.jpg",
       .modes = {"direct", "sidecar"},
       .edit = {{{"caption", kEmojiCaption}}, std::nullopt},
       .edit_error = "Caption is too long for the photo's file: its EXIF text would take 40017 bytes, and one "
                     "EXIF block (64 KB in all, camera data included) has room for 32768 bytes of text "
                     "(sidecar mode has no such limit)",
       .library = {{"caption", kEmojiCaption}},
       .exiftool_sidecar = {{"XMP-dc:Description", kEmojiCaption}},
       .exiv2_sidecar = {{"Xmp.dc.description", kEmojiCaption}}},
      // EXIF stores a text with its terminator: beside the lens the photo holds ("Unknown 18-55mm",
      // 16 bytes), 32,751 bytes of caption fill the room exactly, and a title, which EXIF doesn't
      // hold here, takes none of it. (A 10,000-emoji caption above is 40,000 bytes, lens aside.)
      {.name = "exif-room",
       .fixture = "Canon.jpg",
       .modes = {"direct"},
       .edit = {{{"caption", repeated("r", 32751)}, {"title", kLongTitle}}, std::nullopt},
       .library = {{"caption", repeated("r", 32751)}, {"title", kLongTitle}},
       .exiftool_file = {{"IFD0:ImageDescription", repeated("r", 32751)}},
       .exiv2_file = {{"Exif.Image.ImageDescription", repeated("r", 32751)}},
       .may_change = {"ImageDescription", "Description", "Title"}},
      {.name = "exif-room-and-a-byte",
       .fixture = "Canon.jpg",
       .modes = {"direct"},
       .edit = {{{"caption", repeated("r", 32752)}}, std::nullopt},
       .edit_error = "Caption is too long for the photo's file: its EXIF text would take 32769 bytes, and one "
                     "EXIF block (64 KB in all, camera data included) has room for 32768 bytes of text "
                     "(sidecar mode has no such limit)"},
      {.name = "line-ends",
       .fixture = "Canon.jpg",
       .modes = {"direct", "sidecar"},
       .edit = {{{"title", "one\r\ntwo"}, {"caption", "a\rb\r\n"}}, std::nullopt},
       .library = {{"title", "one\ntwo"}, {"caption", "a\nb"}},
       .exiftool_file = {{"XMP-dc:Title", "one\ntwo"}, {"XMP-dc:Description", "a\nb"}},
       .exiv2_file = {{"Xmp.dc.title", "one\ntwo"}, {"Xmp.dc.description", "a\nb"}},
       .exiftool_sidecar = {{"XMP-dc:Title", "one\ntwo"}, {"XMP-dc:Description", "a\nb"}},
       .exiv2_sidecar = {{"Xmp.dc.title", "one\ntwo"}, {"Xmp.dc.description", "a\nb"}},
       .may_change = {"ImageDescription", "Description", "Title"}},
  };
  for (const Case& c : cases) {
    for (const char* mode : c.modes) {
      // The checks sit in run, where each case fails on the same lines; this adds the case and
      // mode to the failure message.
      SCOPED_TRACE(std::string(c.name) + " in " + mode + " mode");
      run(c, mode);
    }
  }
}

// A caption too long for EXIF, typed while saving into sidecars, is refused by a save into the file
// itself (naming the field, writing nothing, staying pending) and still saves into the sidecar.
TEST_F(SaveEveryCopyTest, ATextEditedForASidecarThatExifCantHoldIsRefusedInTheFile) {
  // The edit has to be made in sidecar mode, since direct mode would refuse it at once and leave
  // nothing pending for the save to judge.
  set_write_mode(state_, "sidecar");
  const fs::path file = testing::copy_fixture("Canon.jpg", dir_.path());
  ASSERT_EQ(import_folder(shell_, state_, dir_.path().string())["failed"], 0);
  const int64_t id = id_of(file);
  const std::vector<std::string> before = metadata_dump(file);
  state_.db.with([&](Db& db) { apply_field_edit(db, id, "caption", k40KbCaption); });

  // The mode changes while the edit is pending, so the check made at edit time no longer covers
  // it. The save must measure the text again, and arrives at the same 40,977 bytes.
  set_write_mode(state_, "direct");
  const ordered_json refused = save_photos(state_, {id});
  EXPECT_EQ(refused["updated"], 0);
  EXPECT_EQ(refused["failures"][0]["error"],
            "Caption is too long for the photo's file: its EXIF text would take 40977 bytes, and one EXIF "
            "block (64 KB in all, camera data included) has room for 32768 bytes of text (sidecar mode has "
            "no such limit)");
  // Staying pending is what lets the sidecar save below succeed without the caption being typed
  // again.
  EXPECT_TRUE(photo(id).dirty);
  EXPECT_EQ(metadata_dump(file), before);

  set_write_mode(state_, "sidecar");
  EXPECT_EQ(save_photos(state_, {id}).dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  // Read without a rescan, so this shows that the library kept the full text through the refusal
  // and the save, not what the sidecar holds.
  EXPECT_EQ(photo(id).caption, k40KbCaption);
}

// A sidecar's emptied keyword list keeps hiding the photo's keywords through later saves of other
// fields into it, and gives way to a keyword added afterwards.
TEST_F(SaveEveryCopyTest, AnEmptiedKeywordListInASidecarOutlastsLaterSaves) {
  set_write_mode(state_, "sidecar");
  const fs::path file = testing::copy_fixture("IPTC.jpg", dir_.path());
  const fs::path side = fs::path(file).replace_extension("xmp");
  ASSERT_EQ(import_folder(shell_, state_, dir_.path().string())["failed"], 0);
  const int64_t id = id_of(file);
  // The test rests on the photo itself holding keywords: without them, an empty list in the
  // sidecar would have nothing to hide.
  ASSERT_EQ(photo(id).keywords, (std::vector<std::string>{"ExifTool", "IPTC", "Test"}));

  // An empty list, not a missing one, so this removes every keyword. The sidecar must then hold an
  // explicit empty list; if it merely lacked one, the photo's own three would show again at the
  // next rescan.
  save_edit(file, {{}, std::vector<std::string>{}});
  EXPECT_TRUE(holds_empty_keyword_list(testing::read_file(side)));
  // Here the keywords are nullopt, so the save has no keyword change to write and must carry the
  // empty list over from the existing sidecar.
  save_edit(file, {{{"title", "Later"}}, std::nullopt});
  EXPECT_TRUE(holds_empty_keyword_list(testing::read_file(side)));
  // Reads photo and sidecar together again. The photo still holds its three keywords, so an empty
  // result shows that the sidecar's list wins.
  rescan_folder(shell_, state_, folder_id(dir_.path()));
  EXPECT_EQ(photo(id).title, "Later");
  EXPECT_EQ(photo(id).keywords, std::vector<std::string>{});

  save_edit(file, {{}, std::vector<std::string>{"Sea"}});
  EXPECT_FALSE(holds_empty_keyword_list(testing::read_file(side)));
  // Only the key matters in the first map; its empty value is ignored. The answer must be Sea
  // alone, with none of the photo's hidden keywords brought back beside it.
  EXPECT_EQ(exiftool_reads(side, {{"XMP-dc:Subject", ""}}), (Readings{{"XMP-dc:Subject", "Sea"}}));
  rescan_folder(shell_, state_, folder_id(dir_.path()));
  EXPECT_EQ(photo(id).keywords, std::vector<std::string>{"Sea"});
}

}  // namespace
}  // namespace phorvex
