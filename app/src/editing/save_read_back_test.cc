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

Prepare exiftool_writes(std::vector<std::string> args) {
  return [args](const fs::path& file) {
    ExifToolCommand cmd = exiftool_command_inner();
    cmd.arg("-overwrite_original");
    for (const std::string& a : args) cmd.arg(a);
    ProcessOutput out = cmd.arg(file.string()).output();
    ASSERT_TRUE(out.success()) << out.stderr_bytes;
  };
}

// An XMP packet put into the file as it is (ExifTool copies a whole packet without parsing it).
Prepare xmp_packet(std::string body) {
  return [body](const fs::path& file) {
    const fs::path packet = fs::path(file).replace_extension("packet");
    testing::write_file(packet,
                        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                        "<rdf:Description rdf:about='' xmlns:exif='http://ns.adobe.com/exif/1.0/' "
                        "xmlns:dc='http://purl.org/dc/elements/1.1/'>\n" +
                            body + "\n</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>");
    exiftool_writes({"-XMP<=" + packet.string()})(file);
    fs::remove(packet);
  };
}

// A Photoshop block ("Photoshop 3.0") holding an IPTC resource with nothing in it, right after
// the JPEG's start.
void empty_iptc_resource(const fs::path& file) {
  std::string bytes = testing::read_file(file);
  const std::string payload = std::string("Photoshop 3.0\0", 14) + "8BIM" + std::string("\x04\x04\0\0\0\0\0\0", 8);
  const size_t length = payload.size() + 2;
  const std::string segment = std::string("\xff\xed", 2) + static_cast<char>(length >> 8) +
                              static_cast<char>(length & 0xff) + payload;
  testing::write_file(file, bytes.substr(0, 2) + segment + bytes.substr(2));
}

// An XP tag's bytes as exiv2 lists them, decoded as the UTF-16 Windows writes.
std::string exiv2_xp_text(const fs::path& file, const std::string& key) {
  std::istringstream words(run_process("exiv2", {"-q", "-pv", "-K", key, file.string()}).stdout_bytes);
  std::string tag, ifd, name, type, count;
  words >> tag >> ifd >> name >> type >> count;
  std::vector<gunichar2> units;
  int lo = 0, hi = 0;
  while (words >> lo >> hi) units.push_back(static_cast<gunichar2>(lo | (hi << 8)));
  while (!units.empty() && units.back() == 0) units.pop_back();
  if (units.empty()) return kAbsent;
  gchar* text = g_utf16_to_utf8(units.data(), static_cast<glong>(units.size()), nullptr, nullptr, nullptr);
  std::string out = text ? text : "<not UTF-16>";
  g_free(text);
  return out;
}

struct Edit {
  std::vector<std::pair<std::string, std::string>> fields;  // key, value as typed
  std::optional<std::vector<std::string>> keywords;
};

// One photo of a case: a copy of `fixture` named `name` in the case's folder.
struct Shot {
  const char* fixture;
  const char* name;
  Edit edit;
};

struct Case {
  const char* name;
  std::vector<Shot> shots;  // the first is the photo whose file the checks read
  Prepare prepare;          // applied to the first shot's copy
  std::vector<const char*> modes;
  // Per mode, each shot's failure ("" when it saves); a shot left out saves.
  std::map<std::string, std::vector<std::string>> errors;
  std::map<std::string, std::optional<std::string>> library;  // after a rescan: field -> value
  std::optional<std::vector<std::string>> keywords;           // after a rescan
  Readings exiftool_file, exiv2_file;        // direct mode: the photo
  Readings xp_file;                          // direct mode: XP tags, read by both (see below)
  Readings exiftool_sidecar, exiv2_sidecar;  // sidecar mode: its sidecar
  std::set<std::string> may_change;          // direct mode: the tags whose dump lines may change
};

class SaveReadBackTest : public testing::ImportedCatalogTest {
 protected:

  void run(const Case& c, const std::string& mode) {
    const bool direct = mode == "direct";
    const fs::path folder = dir_ / mode / c.name;
    fs::create_directories(folder);
    std::vector<fs::path> files;
    for (const Shot& shot : c.shots) {
      files.push_back(folder / shot.name);
      fs::copy_file(testing::fixtures_dir() / shot.fixture, files.back());
      fs::permissions(files.back(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    }
    const fs::path& file = files.front();
    const fs::path side = fs::path(file).replace_extension("xmp");
    if (c.prepare) c.prepare(file);
    set_write_mode(state_, mode);
    ASSERT_EQ(import_folder(shell_, state_, folder.string())["failed"], 0);
    const std::vector<std::string> before = metadata_dump(file);

    std::vector<int64_t> ids;
    for (size_t i = 0; i < c.shots.size(); ++i) {
      ids.push_back(id_of(files[i]));
      const Edit& edit = c.shots[i].edit;
      std::vector<FieldValue> fields;
      for (const auto& [key, value] : edit.fields) fields.push_back({key, value});
      state_.db.with([&](Db& db) {
        if (!fields.empty()) apply_field_edits_together(db, ids[i], fields);
        if (edit.keywords) set_photo_keywords_inner(db, ids[i], *edit.keywords);
      });
    }

    const std::vector<std::string> errors = c.errors.count(mode) ? c.errors.at(mode) : std::vector<std::string>{};
    const ordered_json answer = save_photos(state_, ids);
    uint64_t updated = 0;
    ordered_json failures = ordered_json::array();
    for (size_t i = 0; i < ids.size(); ++i) {
      if (i < errors.size() && !errors[i].empty()) {
        failures.push_back({{"photoId", ids[i]}, {"filename", c.shots[i].name}, {"error", errors[i]}});
      } else {
        ++updated;
      }
    }
    EXPECT_EQ(answer, (ordered_json{{"updated", updated}, {"failures", failures}, {"warnings", ordered_json::array()}}));

    rescan_folder(shell_, state_, folder_id(folder));
    const Photo after = photo(ids.front());
    const bool failed = !errors.empty() && !errors.front().empty();
    // A failed save keeps its edit pending, and the library keeps showing it.
    EXPECT_EQ(after.dirty, failed);
    for (const auto& [key, value] : c.library) EXPECT_EQ(testing::field_of(after, key), value) << key;
    if (c.keywords) {
      EXPECT_EQ(after.keywords, *c.keywords);
    }

    if (direct) {
      EXPECT_EQ(exiftool_reads(file, c.exiftool_file), c.exiftool_file);
      EXPECT_EQ(exiv2_reads(file, c.exiv2_file), c.exiv2_file);
      // ExifTool (with the application's configuration) and exiv2 read XP tags alike.
      EXPECT_EQ(exiftool_reads(file, c.xp_file, exiftool_command_with_config()), c.xp_file);
      for (const auto& [tag, value] : c.xp_file) {
        EXPECT_EQ(exiv2_xp_text(file, "Exif.Image." + tag.substr(tag.find(':') + 1)), value) << tag;
      }
      for (const std::string& line : dump_changes(before, metadata_dump(file))) {
        EXPECT_TRUE(c.may_change.count(testing::dump_tag(line.substr(2)))) << line;
      }
    } else {
      EXPECT_EQ(exiftool_reads(side, c.exiftool_sidecar), c.exiftool_sidecar);
      EXPECT_EQ(exiv2_reads(side, c.exiv2_sidecar), c.exiv2_sidecar);
      EXPECT_EQ(metadata_dump(file), before);  // the photo itself is never written
    }
  }

};

const char* const kCategories =
    "<Categories><Category Assigned=\"1\">Places<Category Assigned=\"1\">Paris</Category></Category>"
    "<Category Assigned=\"1\">Food</Category></Categories>";

TEST_F(SaveReadBackTest, EverySaveIsReadBackAndProven) {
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
                         {"XMP-acdsee:Categories", "<Categories><Category Assigned=\"1\">Food</Category></Categories>"}},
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
      SCOPED_TRACE(std::string(c.name) + " in " + mode + " mode");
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

// Photos whose writes end together are read back in a few runs at once, each run taking the files
// queued when it starts: every caller still gets its own file's record, as a read alone gives it.
TEST(ReadBacksTest, CallersAtOnceEachGetTheirOwnFilesRecord) {
  testing::TempDir dir;
  std::vector<std::string> files;
  for (int round = 0; round < 3; ++round) {
    for (const char* name : {"Canon.jpg", "Nikon.jpg", "Sony.jpg", "Pentax.jpg"}) {
      const fs::path copy = dir / (std::to_string(round) + name);
      fs::rename(testing::copy_fixture(name, dir.path()), copy);
      files.push_back(copy.string());
    }
  }
  std::vector<ordered_json> alone;
  for (const std::string& file : files) {
    ReadBacks one;
    alone.push_back(one.read(file));
  }
  ReadBacks reads(2);
  std::vector<ordered_json> together(files.size());
  std::vector<std::thread> callers;
  for (size_t i = 0; i < files.size(); ++i) {
    callers.emplace_back([&, i] { together[i] = reads.read(files[i]); });
  }
  for (std::thread& t : callers) t.join();
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(together[i], alone[i]) << files[i];
    EXPECT_NE(together[i].value("EXIF:IFD0:Make", ""), "") << files[i];
  }
}

}  // namespace
}  // namespace phorvex
