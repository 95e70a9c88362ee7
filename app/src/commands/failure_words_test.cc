// Every failure a command answers is said in the program's own words: failures provoked from
// below (a catalog locked by another program, a read-only disk in both write modes, a photo whose
// file became a link loop, a link into /proc, a pipe or a device, a thumbnail folder that can only
// be read, a thumbnail's photo gone, a track in a folder that doesn't exist, a contact sheet on a
// read-only disk, ExifTool refusing an export's copy or its sidecar, ExifTool's warnings and
// errors about a damaged raw file, text that is not UTF-8, a pipe, a folder, a device, a socket
// or a part of /proc where a file or a folder was expected, an id past 64 bits, text too long to
// repeat) each get their sentence, and no answer carries ExifTool's, SQLite's or the system's
// raw text.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/platform/user_messages.h"
#include "app/src/editing/editing_test_support.h"
#include "tests/bridge_test_support.h"
#include "tests/exiftool_testing.h"
#include "tests/mount_testing.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

// Raw texts of the layers below that must never reach the page as they are.
const char* const kRawTexts[] = {
    "exiftool failed",      "Error creating file",  "Error:",
    "File not found",       "Format error",         "database is locked",
    "database table is locked", "readonly database", "disk I/O error",
    "Invalid argument",     "Read-only file system", "No such file or directory",
    "Permission denied",    "Too many levels of symbolic links", "No such device",
    "the path is not valid UTF-8", "Warning:", "Not a valid", "XMP format error", "No writable tags",
    "Not a regular file", "[minor]", "floating point", "the disk at /proc", "Ignored non-standard",
};

// Fixture with one scratch disk that can be turned read-only and one plain folder, both imported
// into the same catalog. A case that spoils a photo's file has a photo of its own, since the cases
// run in one test and share everything; a.jpg serves the cases that leave the photo itself alone.
class FailureWordsTest : public testing::BridgeTest {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    // The skip leaves SetUp here and the test body doesn't run, but TearDown still does.
    if (!disk_.mounted()) GTEST_SKIP() << disk_.why_not();
    fs::create_directories(shoot_);
    // All are copies of one picture and differ only by name, which is what id_of looks them up by.
    for (const char* name : {"a.jpg", "loop.jpg", "proc.jpg", "pipe.jpg", "device.jpg", "gone.jpg",
                             "notes.jpg", "merged.jpg", "thumb.jpg", "preview.jpg", "makers.jpg",
                             "socket.jpg"}) {
      fs::copy_file(testing::copy_fixture("Canon.jpg", dir_.path()), shoot_ / name,
                    fs::copy_options::overwrite_existing);
    }
    // These two live on the scratch disk because save_of turns the whole disk read-only under
    // them.
    for (const char* name : {"side.jpg", "direct.jpg"}) {
      fs::copy_file(testing::copy_fixture("Canon.jpg", dir_.path()), disk_ / name,
                    fs::copy_options::overwrite_existing);
    }
    fs::copy_file(testing::copy_fixture("Nikon.nef", dir_.path()), shoot_ / "nikon.nef",
                  fs::copy_options::overwrite_existing);
    // The folder has to be made while the disk can still be written; the thumbnail case later
    // points the catalog at it.
    fs::create_directories(disk_ / "thumbs");
    // Importing comes last, while each file is still an ordinary photo. The catalog then holds a
    // row for each name, and the cases change the files underneath those rows.
    for (const fs::path& folder : {shoot_, disk_.path()}) {
      const nlohmann::json import = {{"path", folder.string()}};
      value_of("import_folder", import.dump());
    }
  }

  // Runs after a skipped SetUp too, hence the test for the mount. It also covers a case that threw
  // between making the disk read-only and making it writable again.
  void TearDown() override {
    if (disk_.mounted()) disk_.make_writable();
  }

  // Searches by file name alone, without the folder, so a name may be used once across both
  // imported folders. The name goes into the SQL as it is and must hold no quote. If the answer
  // isn't a number, stoll throws.
  int64_t id_of(const std::string& name) {
    return std::stoll(testing::sql_value(
        catalog(), "SELECT id FROM photos WHERE filename = '" + name + "'"));
  }

  std::string rename_of(const std::string& name) {
    const nlohmann::json args = {
        {"renames", {{{"photoId", id_of(name)}, {"newFilename", "renamed-" + name}}}}};
    return call("rename_photos", args.dump());
  }

  // Makes the destination first, so that a failure can only come from the photo, its copy or its
  // sidecar.
  std::string export_of(const std::string& name, bool strip_gps = false) {
    fs::create_directories(dir_ / "out");
    return export_into(dir_ / "out", name, strip_gps);
  }

  // Leaves `dest` as it finds it, so a case can pass something that isn't a folder. All five strip
  // choices are sent because the record reader refuses an object with one missing.
  std::string export_into(const fs::path& dest, const std::string& name, bool strip_gps = false) {
    const nlohmann::json args = {
        {"photoIds", {id_of(name)}},
        {"destDir", dest.string()},
        {"strip", {{"gps", strip_gps}, {"serialNumbers", false}, {"makerNotes", false},
                   {"keywordsAndCredit", false}, {"everything", false}}}};
    return call("export_photos", args.dump());
  }

  // The photo `name`, its file put aside and `make` run to put something else in its place.
  fs::path replaced(const std::string& name, const std::function<void(const fs::path&)>& make) {
    const fs::path path = shoot_ / name;
    // mkfifo, bind and symlink all refuse a name that is taken, so the old entry must go before
    // `make` runs. The catalog's row stays and still leads to this path.
    fs::remove(path);
    make(path);
    return path;
  }

  std::string geotag_with(const fs::path& track) {
    const nlohmann::json args = {{"photoIds", {id_of("a.jpg")}}, {"gpxPath", track.string()},
                                 {"timeOffsetSeconds", 0}, {"maxGapSeconds", 600}};
    return call("apply_geotag_from_gpx", args.dump());
  }

  // The empty lists are spelled json::array() because a bare pair of braces would not become a
  // JSON array, and the reader would refuse the arguments before the sheet's path mattered.
  std::string sheet_to(const fs::path& pdf) {
    const nlohmann::json args = {
        {"photos", {{{"id", id_of("a.jpg")}, {"captionLines", {"a"}}, {"columns", nlohmann::json::array()}}}},
        {"columnHeaders", nlohmann::json::array()}, {"format", "classic"},
        {"pageOrientation", "portrait"}, {"theme", "light"}, {"destPath", pdf.string()}};
    return call("generate_contact_sheet", args.dump());
  }

  // Leaves the disk's state alone, unlike save_of, so the failure has to come from the file
  // itself. The write mode stays "direct" for the cases that follow.
  std::string direct_save_of(const std::string& name) {
    value_of("set_write_mode", nlohmann::json{{"mode", "direct"}}.dump());
    value_of("edit_photo_field",
             nlohmann::json{{"photoId", id_of(name)}, {"field", "title"}, {"value", "Lake"}}.dump());
    return call("save_photos", nlohmann::json{{"photoIds", {id_of(name)}}}.dump());
  }

  // Saves with the disk read-only for the save alone: the edit before it needs to succeed, and the
  // cases after it need a disk they can write to. The write mode stays as set here.
  std::string save_of(const std::string& name, const char* mode) {
    value_of("set_write_mode", nlohmann::json{{"mode", mode}}.dump());
    disk_.make_writable();
    value_of("edit_photo_field",
             nlohmann::json{{"photoId", id_of(name)}, {"field", "title"}, {"value", "Lake"}}.dump());
    // A check that doesn't stop the function, so the disk is made writable again below even when
    // this fails.
    EXPECT_TRUE(disk_.make_read_only());
    const std::string envelope = call("save_photos", nlohmann::json{{"photoIds", {id_of(name)}}}.dump());
    disk_.make_writable();
    return envelope;
  }

  testing::ScratchMount disk_;
  testing::TempDir dir_;
  // Built from dir_, so it must be declared after it: members are initialized in the order of
  // declaration. This is only the path; SetUp makes the folder.
  fs::path shoot_ = dir_ / "shoot";
};

// One row of the table: how to provoke a failure and what its answer must and must not hold. A row
// that leaves `never` out has it null, and the loop then skips that check.
struct WordsCase {
  const char* what;
  std::function<std::string()> provoke;  // answers the whole envelope
  std::string words;  // the sentence the envelope must hold; @DISK: the scratch disk
  const char* never = nullptr;  // a text of this case that must not be in it either
};

// Returns void because ASSERT_EQ needs it. A failed assertion leaves only this helper, and the
// calling case goes on.
void make_fifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }

// A Unix socket's entry at `path`, left there once its descriptor is closed.
void make_socket(const fs::path& path) {
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a short fixed array. The strict comparison keeps room for the closing NUL; a
  // longer path would be cut by snprintf and the socket would appear under another name.
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  EXPECT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
}

// The cases run in the order of the table on one fixture, and what a case changes stays changed
// for the next. A new case should therefore put the disk back to writable, set the write mode it
// needs and spoil only a photo of its own.
TEST_F(FailureWordsTest, EveryProvokedFailureIsSaidInTheProgramsWords) {
  const std::string disk = disk_.path().string();
  // The sentences are put together here, before any case has run, while the lambdas run later in
  // the loop. A sentence can therefore use paths, but nothing that a case finds out.
  const std::vector<WordsCase> cases = {
      {"a catalog locked by another program",
       [this] {
         // The second connection must open the very same database file, so its path is asked of
         // SQLite itself.
         const std::string file = testing::sql_value(
             catalog(), "SELECT file FROM pragma_database_list WHERE name = 'main'");
         // Built before the lock is taken, because id_of reads the catalog too.
         const std::string args =
             nlohmann::json{{"photoId", id_of("a.jpg")}, {"field", "title"}, {"value", "x"}}.dump();
         Db other = Db::open(file);
         // Takes the lock at once, without having to write anything. A plain BEGIN would wait for
         // the first statement and lock nothing yet.
         other.execute_batch("BEGIN EXCLUSIVE");
         // Shortens the wait for the lock, which isn't released until the command has answered.
         // The longer timeout is set again after the rollback.
         catalog().db.with([](Db& db) { db.set_busy_timeout(100); });
         const std::string envelope = call("edit_photo_field", args);
         other.execute_batch("ROLLBACK");
         catalog().db.with([](Db& db) { db.set_busy_timeout(5000); });
         return envelope;
       },
       "the catalog is in use by another program"},
      {"a save to a read-only disk in sidecar mode",
       [this] { return save_of("side.jpg", "sidecar"); },
       "the disk at @DISK can only be read"},
      {"a save to a read-only disk in direct mode",
       [this] { return save_of("direct.jpg", "direct"); },
       "the disk at @DISK can only be read"},
      {"a rename of a photo that became a link loop",
       [this] {
         fs::remove(shoot_ / "loop.jpg");
         // The target is relative and is looked up in the link's own folder, so the link leads to
         // itself.
         fs::create_symlink("loop.jpg", shoot_ / "loop.jpg");
         return rename_of("loop.jpg");
       },
       "the file is a symbolic link loop"},
      {"a rename of a photo that became a link into /proc",
       [this] {
         fs::remove(shoot_ / "proc.jpg");
         // The system reports this entry as a regular file, so its type alone would not tell it
         // from a photo; where the link leads does.
         fs::create_symlink("/proc/self/environ", shoot_ / "proc.jpg");
         return rename_of("proc.jpg");
       },
       "the file is a link into the system's process table (/proc), not a photo"},
      {"an export of a photo that became a named pipe",
       [this] {
         // Opening a pipe for reading waits until someone opens it for writing, and nobody does
         // here. A command that opened it before looking at its type would hang the test instead
         // of failing it.
         fs::remove(shoot_ / "pipe.jpg");
         ::mkfifo((shoot_ / "pipe.jpg").c_str(), 0644);
         return export_of("pipe.jpg");
       },
       "couldn't copy file: the file is a named pipe, not a photo"},
      {"an export of a photo that became a device",
       [this] {
         fs::remove(shoot_ / "device.jpg");
         // A link reaches a device without the rights needed to create one. Reading /dev/null ends
         // at once, so a careless copy would succeed with an empty file.
         fs::create_symlink("/dev/null", shoot_ / "device.jpg");
         return export_of("device.jpg");
       },
       "couldn't copy file: the file is a device, not a photo"},
      {"a thumbnail whose folder can only be read",
       [this] {
         // The catalog keeps this folder for the rest of the test, so the later thumbnail cases
         // need the disk writable again, as it is made below.
         catalog().thumbnails_dir = disk_ / "thumbs";
         EXPECT_TRUE(disk_.make_read_only());
         const std::string envelope =
             call("get_thumbnail", nlohmann::json{{"photoId", id_of("a.jpg")}}.dump());
         disk_.make_writable();
         return envelope;
       },
       "the disk at @DISK can only be read"},
      {"a thumbnail of a photo whose file went",
       [this] {
         fs::remove(shoot_ / "gone.jpg");
         return call("get_thumbnail", nlohmann::json{{"photoId", id_of("gone.jpg")}}.dump());
       },
       "the file is gone"},
      {"a track in a folder that doesn't exist",
       [this] { return geotag_with(dir_ / "nowhere" / "track.gpx"); },
       "the folder " + (dir_ / "nowhere").string() + " doesn't exist"},
      {"a contact sheet on a disk that can only be read",
       [this] {
         EXPECT_TRUE(disk_.make_read_only());
         const std::string envelope = sheet_to(disk_ / "sheet.pdf");
         disk_.make_writable();
         return envelope;
       },
       "the disk at @DISK can only be read"},
      {"an export whose copy ExifTool can't strip",
       [this] {
         // The row dates from when this was a real picture, so the export gets as far as the copy.
         // Asking for GPS to be stripped is what makes the copy's content matter.
         testing::write_file(shoot_ / "notes.jpg", "not a picture at all");
         return export_of("notes.jpg", true);
       },
       "couldn't strip metadata: the file is not a valid JPG file, whatever its name says"},
      {"an export whose sidecar ExifTool can't read",
       [this] {
         // The XMP breaks off inside the opening rdf:Description tag, and the sidecar has the
         // photo's name with another extension.
         testing::write_file(shoot_ / "merged.xmp",
                             "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                             "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description");
         // Set explicitly, since an earlier case left the mode at "direct".
         value_of("set_write_mode", nlohmann::json{{"mode", "sidecar"}}.dump());
         return export_of("merged.jpg");
       },
       "couldn't merge sidecar into export: its XMP can't be read: the text is broken"},
      {"a title that is not UTF-8",
       [this] {
         // Written by hand because nlohmann's dump() throws on text that isn't UTF-8. The byte E9
         // opens a three-byte sequence in UTF-8, but a quote follows it.
         return call("edit_photo_field", "{\"photoId\":1,\"field\":\"title\",\"value\":\"Caf\xE9\"}");
       },
       "the argument `value` is not valid UTF-8"},
      {"a direct-mode save of a raw file whose layout is damaged",
       [this] { return direct_save_of("nikon.nef"); },
       "the file's own layout is damaged (Undersized IFD0 StripByteCounts)"},
      {"a thumbnail of a photo that became a named pipe",
       [this] {
         replaced("thumb.jpg", make_fifo);
         return call("get_thumbnail", nlohmann::json{{"photoId", id_of("thumb.jpg")}}.dump());
       },
       (shoot_ / "thumb.jpg").string() + " is a named pipe, not a file"},
      {"a preview of a photo that became a folder",
       [this] {
         replaced("preview.jpg", [](const fs::path& p) { fs::create_directory(p); });
         return call("get_preview", nlohmann::json{{"photoId", id_of("preview.jpg")}}.dump());
       },
       (shoot_ / "preview.jpg").string() + " is a folder, not a file"},
      {"maker notes of a photo that became a device",
       [this] {
         // /dev/zero never ends, so reading it as a file would go on without limit.
         replaced("makers.jpg", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); });
         return call("get_maker_notes", nlohmann::json{{"photoId", id_of("makers.jpg")}}.dump());
       },
       (shoot_ / "makers.jpg").string() + " is a device, not a file"},
      {"a discard of a photo that became a socket",
       [this] {
         // Opening a socket's entry fails with the system's "No such device or address", which the
         // list of raw texts would catch.
         replaced("socket.jpg", make_socket);
         return call("discard_photo", nlohmann::json{{"photoId", id_of("socket.jpg")}}.dump());
       },
       (shoot_ / "socket.jpg").string() + " is a socket, not a file"},
      {"a track that is a named pipe",
       [this] {
         make_fifo(dir_ / "track.gpx");
         return geotag_with(dir_ / "track.gpx");
       },
       "it is a named pipe, not a track"},
      {"a track in the process table", [this] { return geotag_with("/proc/self/mem"); },
       "it is part of the system's process table (/proc), not a track"},
      {"a text file through a link into /proc",
       [this] {
         // The sentence names the link that was asked for, not the place it leads to.
         fs::create_symlink("/proc/self/environ", dir_ / "table.csv");
         return call("write_text_file",
                     nlohmann::json{{"path", (dir_ / "table.csv").string()}, {"content", "a,b"}}.dump());
       },
       (dir_ / "table.csv").string() + " is a link into the system's process table (/proc), not a file"},
      {"a contact sheet onto a named pipe",
       [this] {
         // Opening a pipe for writing waits as well, here for a reader that never comes.
         make_fifo(dir_ / "sheet.pdf");
         return sheet_to(dir_ / "sheet.pdf");
       },
       (dir_ / "sheet.pdf").string() + " is a named pipe, not a file"},
      {"an export into a named pipe",
       [this] {
         make_fifo(dir_ / "dest");
         // Goes through export_into because export_of would use its own folder. Something does
         // stand at this path, so the answer must not claim that it doesn't exist.
         return export_into(dir_ / "dest", "a.jpg");
       },
       "The export destination " + (dir_ / "dest").string() + " is a named pipe, not a folder",
       "doesn't exist"},
      {"an import of a named pipe",
       [this] {
         make_fifo(dir_ / "photos");
         return call("import_folder", nlohmann::json{{"path", (dir_ / "photos").string()}}.dump());
       },
       "Can't import " + (dir_ / "photos").string() + ": it is a named pipe, not a folder or a photo"},
      {"an import of a device",
       [this] { return call("import_folder", nlohmann::json{{"path", "/dev/null"}}.dump()); },
       "Can't import /dev/null: it is a device, not a folder or a photo"},
      {"an id past 64 bits",
       [this] { return call("discard_photo", R"({"photoId":100000000000000000000})"); },
       std::string("invalid args `photoId` for command `discard_photo`: invalid value: ") + kNumberTooLarge},
      {"a field name ten megabytes long",
       [this] {
         // 10 << 20 is 10,485,760 characters. The answer must show exactly 200 of them and then
         // the ellipsis, which the size limit below confirms for the envelope as a whole.
         const std::string envelope = call(
             "edit_photo_field",
             nlohmann::json{{"photoId", id_of("a.jpg")}, {"field", std::string(10 << 20, 'f')}, {"value", "x"}}.dump());
         EXPECT_LT(envelope.size(), 1000u);
         return envelope;
       },
       "Unknown editable field: " + std::string(200, 'f') + "…"},
  };
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string envelope = c.provoke();
    std::string words = c.words;
    // Fills in the mount's path for the 5 characters of the mark. Only the first mark is replaced,
    // so a sentence can hold one.
    if (size_t at = words.find("@DISK"); at != std::string::npos) words.replace(at, 5, disk);
    // The checks in this loop don't stop the test, so one wrong sentence doesn't hide the results
    // of later cases.
    EXPECT_NE(envelope.find(words), std::string::npos) << envelope;
    for (const char* raw : kRawTexts) {
      EXPECT_EQ(envelope.find(raw), std::string::npos) << raw << " in " << envelope;
    }
    if (c.never != nullptr) {
      EXPECT_EQ(envelope.find(c.never), std::string::npos) << envelope;
    }
  }
}

}  // namespace
}  // namespace phorvex
