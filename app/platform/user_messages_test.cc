/*
 * Compares the failure sentences word for word, since they are what a reader of the page sees. One
 * group feeds ExifTool output to the translating functions as plain strings, so no ExifTool runs;
 * another checks at which byte long text is cut. The last group needs Linux: it makes a named
 * pipe, a folder, a file and a link in a temporary folder, adds paths from /dev and /proc, and
 * asks for the sentence on each.
 */
#include "app/platform/user_messages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/src/core/utf8.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

// ExifTool's lines lose their markers and the file they end with, and the complaints the table
// knows are said in its own sentences, each once.
TEST(UserMessagesTest, ExifToolsComplaintsAreSaidInTheProgramsWords) {
  const std::string raw = "/shoot/DSC_0001.NEF";
  // The cases cover the ways a line can end: with the target's path, its bare name, a temporary
  // file or no file at all. In the first, two complaints are joined by "; " and the byte counts in
  // brackets are dropped; in the second, two equal lines give one sentence.
  const struct {
    const char* complaint;
    std::string words;
  } cases[] = {
      {"exiftool failed: Warning: Ignored non-standard IPTC (IPTC:ObjectName) - /shoot/DSC_0001.NEF\n"
       "Error: [minor] Undersized IFD0 StripByteCounts (18 bytes, but expected 50880) - /shoot/DSC_0001.NEF",
       "the file's IPTC block is not laid out as the standard says, so ExifTool passed over it; "
       "the file's own layout is damaged (Undersized IFD0 StripByteCounts)"},
      // A read-back's warnings name the temporary file ExifTool wrote, not the photo.
      {"Warning: [minor] Bad MakerNotes offset for Nikon - /shoot/.phorvex-save-0123.nef\n"
       "Warning: [minor] Bad MakerNotes offset for Nikon - /shoot/.phorvex-save-0123.nef\n",
       "the file's own layout is damaged (Bad MakerNotes offset for Nikon)"},
      {"Error: File is empty - DSC_0001.NEF", "the file is empty"},
      {"Warning: [Minor] Duplicate XMP property: exif:Make - /shoot/DSC_0001.NEF",
       "the file's XMP holds its exif:Make property twice, so ExifTool passed over its XMP"},
      {"Warning: Must be a positive number for ExifIFD:FNumber",
       "ExifTool answered: Must be a positive number for ExifIFD:FNumber"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.complaint);
    EXPECT_EQ(exiftool_words(c.complaint, raw), c.words);
  }
  // Here the run is known to have failed, so even an empty complaint needs a sentence, whereas
  // exiftool_words gives empty text for it.
  EXPECT_EQ(exiftool_complaint_message("", raw), "ExifTool failed without saying why");
}

TEST(UserMessagesTest, LongTextIsEchoedByItsBeginning) {
  EXPECT_EQ(echoed("short"), "short");
  // Exactly 200 bytes is still short enough to be shown whole.
  EXPECT_EQ(echoed(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(echoed(std::string(10 << 20, 'a')), std::string(200, 'a') + "…");
  // Two-byte characters: the cut falls between them, never inside one.
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";
  const std::string shown = echoed(accents);
  // The 150 characters take 300 bytes, and byte 200 is the end of the hundredth, so nothing has to
  // be given up.
  EXPECT_EQ(shown, accents.substr(0, 200) + "…");
  EXPECT_TRUE(is_valid_utf8(echoed("a" + accents)));
  // The leading "a" moves the character borders to odd offsets, so a cut at 200 would split one.
  // It backs up to 199, and "…" adds three bytes: 202.
  EXPECT_EQ(echoed("a" + accents).size(), 199u + 3u);
  EXPECT_EQ(no_free_name_message("IMG_1.jpg", "/out"),
            "no free name for IMG_1.jpg in /out: it and its numbered names up to (10000) are all taken");
}

// One sentence per kind of thing that stands where a file or a folder was expected.
TEST(UserMessagesTest, EachKindOfSpecialFileHasItsSentence) {
  testing::TempDir dir;
  const fs::path fifo = dir / "pipe";
  // Without the pipe its row would be checking a missing path, so a failure ends the test here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = dir / "folder";
  fs::create_directory(folder);
  const fs::path file = dir / "file.jpg";
  testing::write_file(file, "x");
  const fs::path to_proc = dir / "to-proc";
  // The link itself lies outside /proc and only its target is inside, hence "a link into" here but
  // "part of" for /proc/self/mem.
  fs::create_symlink("/proc/self/environ", to_proc);

  const struct {
    fs::path path;
    std::string as_file;
    // No value means there is nothing to object to: the path is a folder, or nothing is there.
    std::optional<std::string> as_folder;
  } cases[] = {
      {fifo, fifo.string() + " is a named pipe, not a file", fifo.string() + " is a named pipe, not a folder"},
      {folder, folder.string() + " is a folder, not a file", std::nullopt},
      {"/dev/null", "/dev/null is a device, not a file", "/dev/null is a device, not a folder"},
      {"/proc/self/mem", "/proc/self/mem is part of the system's process table (/proc), not a file",
       "/proc/self/mem is part of the system's process table (/proc), not a folder"},
      {to_proc, to_proc.string() + " is a link into the system's process table (/proc), not a file",
       to_proc.string() + " is a link into the system's process table (/proc), not a folder"},
      {file, file.string() + " is not a file", file.string() + " is a file, not a folder"},
      {dir / "missing", (dir / "missing").string() + " is not a file", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(not_a_file_message(c.path.string()), c.as_file);
    EXPECT_EQ(not_a_folder_message(c.path.string()), c.as_folder);
  }
}

}  // namespace
}  // namespace phorvex
