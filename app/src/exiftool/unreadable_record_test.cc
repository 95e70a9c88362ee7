/*
 * Checks which records count as a failed read and which text is given as the reason. One table
 * pairs JSON records with the expected reason, and a single test runs every row. The rows vary two
 * things: whether a metadata group is present, and whether an error, a structural warning or a
 * minor warning came with it.
 */
#include "app/src/exiftool/unreadable_record.h"

#include <gtest/gtest.h>

namespace phorvex {
namespace {

// An empty `reason` means the record must be accepted as a read; otherwise the text has to match
// exactly, as it is passed on unchanged.
struct RecordCase {
  const char* what;
  const char* json;
  std::optional<std::string> reason;
};

// Records as "-j -g -n" prints them (trimmed to the groups that matter).
const RecordCase kCases[] = {
    {"an empty file",
     R"({"SourceFile":"z.jpg","ExifTool":{"ExifToolVersion":13.64,"Error":"File is empty"},
         "File":{"FileName":"z.jpg","Directory":".","FileSize":0,"FilePermissions":100644}})",
     "File is empty"},
    {"a file it could not open",
     R"({"SourceFile":"a.jpg","ExifTool":{"Error":"Error opening file"},"File":{"FileName":"a.jpg"}})",
     "Error opening file"},
    {"an error beside metadata keeps what was read",
     R"({"SourceFile":"a.jpg","ExifTool":{"Error":"File format error"},"EXIF":{"Make":"X"}})",
     std::nullopt},
    {"a JPEG cut to 500 bytes",
     R"({"SourceFile":"c.jpg","ExifTool":{"Warning":"JPEG format error"},
         "File":{"FileName":"c.jpg","FileSize":500,"FileType":"JPEG","MIMEType":"image/jpeg"}})",
     "JPEG format error"},
    {"a raw file cut inside its first directory, with composite tags",
     R"({"SourceFile":"c.nef","ExifTool":{"Warning":"Bad IFD0 directory"},"File":{"FileType":"NEF"},
         "Composite":{"ImageSize":"8 8"}})",
     "Bad IFD0 directory"},
    {"a real read", R"({"SourceFile":"a.jpg","ExifTool":{},"File":{"FileType":"JPEG"},"EXIF":{"Make":"Canon"}})",
     std::nullopt},
    {"a partial read with a warning keeps what it found",
     R"({"SourceFile":"a.cr2","ExifTool":{"Warning":"Bad ExifIFD directory"},"EXIF":{"Make":"Canon"}})",
     std::nullopt},
    {"a bare JPEG without metadata",
     R"({"SourceFile":"a.jpg","ExifTool":{},"File":{"FileType":"JPEG","ImageWidth":8,"ImageHeight":8},
         "Composite":{"ImageSize":"8 8"}})",
     std::nullopt},
    {"a minor warning on a bare file",
     R"({"SourceFile":"a.jpg","ExifTool":{"Warning":"[minor] Extraneous bytes"},"File":{"FileType":"JPEG"}})",
     std::nullopt},
    {"not an object", R"("a.jpg")", "exiftool printed no record"},
};

// The telling rows are near twins: a "Bad ..." directory warning is a failure beside File and
// Composite alone, but not once an EXIF group came back. Composite tags by themselves do not make
// a read.
TEST(UnreadableRecordTest, TellsRealReadsFromRecordsOfFilesThatCouldNotBeRead) {
  for (const RecordCase& c : kCases) {
    // `what` is printed on a mismatch, since the loop itself does not say which row failed.
    EXPECT_EQ(unreadable_record_reason(parse_exif_json(c.json)), c.reason) << c.what;
  }
}

}  // namespace
}  // namespace phorvex
