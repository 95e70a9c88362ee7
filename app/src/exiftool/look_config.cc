/*
 * Supplies the Perl configuration that ExifTool loads and answers the path of a copy on disk. The
 * first look_config_path call builds a path in the private temporary folder, compares the file
 * there with LOOK_CONFIG_TEXT and replaces it only when it doesn't match. The outcome, a path or
 * none, is kept in one mutex-guarded cell, so later calls don't touch the disk.
 */
#include "app/src/exiftool/look_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "app/platform/paths.h"
#include "app/platform/regular_file.h"
#include "app/src/core/error.h"

namespace fs = std::filesystem;

#ifndef PHORVEX_LOOK_CONFIG_NAME
// Must be a string literal, and differ between programs whose texts differ: sharing one name, each
// would find the other's file unequal and replace it.
#define PHORVEX_LOOK_CONFIG_NAME "phorvex-0.1.32.config"
#endif

namespace phorvex {

const char* const kLookConfigFileName = PHORVEX_LOOK_CONFIG_NAME;

// The view's length ends at the first NUL, so the Perl zeros are written as \\0; a real NUL would
// cut the text short. PhorvexLensName requires FileName and returns '' without lens tags, so that
// it is present for such files too: metadata_reader.cc takes an empty name as "no lens" and an
// absent one as a reason for a second lens run.
const std::string_view LOOK_CONFIG_TEXT =
    "# Phorvex ExifTool configuration file: ExifTool loads it with -config for the\n"
    "# import read, the rescans, rereads and saves.\n"
    "#\n"
    "# PhorvexCameraLook is the camera's film simulation or picture style as readable\n"
    "# text. It is print-converted even when the read uses -n, so the catalog gets for\n"
    "# example \"Classic Chrome\" instead of FilmMode's raw value 1536.\n"
    "# Each brand contributes one tag; the first one present with a non-empty value wins.\n"
    "#\n"
    "# PhorvexLensName is the printed name of the first of the lens tags present (empty when\n"
    "# the file has none), which the read would otherwise ask for in a second run without -n.\n"
    "%Image::ExifTool::UserDefined = (\n"
    "    'Image::ExifTool::Composite' => {\n"
    "        PhorvexCameraLook => {\n"
    "            Desire => {\n"
    "                0 => 'FujiFilm:FilmMode',\n"
    "                1 => 'Canon:PictureStyle',\n"
    "                2 => 'Nikon:PictureControlName',\n"
    "                3 => 'Sony:CreativeStyle',\n"
    "                4 => 'Olympus:PictureMode',\n"
    "                5 => 'Sigma:PictureMode',\n"
    "            },\n"
    "            ValueConv => q{\n"
    "                foreach my $i (0 .. 5) {\n"
    "                    return $prt[$i] if defined $prt[$i] and length $prt[$i];\n"
    "                }\n"
    "                return undef;\n"
    "            },\n"
    "        },\n"
    "        PhorvexLensName => {\n"
    "            Require => { 0 => 'FileName' },\n"
    "            Desire => {\n"
    "                1 => 'LensID',\n"
    "                2 => 'LensType',\n"
    "                3 => 'Lens',\n"
    "                4 => 'LensSpec',\n"
    "                5 => 'LensInfo',\n"
    "            },\n"
    "            ValueConv => q{\n"
    "                foreach my $i (1 .. 5) {\n"
    "                    return $prt[$i] if defined $prt[$i];\n"
    "                }\n"
    "                return '';\n"
    "            },\n"
    "        },\n"
    "    },\n"
    "    # Windows' own text tags are UTF-16: characters beyond the first 65,536 (emoji) take\n"
    "    # two units, a surrogate pair, which ExifTool's UCS-2 reading and writing would break.\n"
    "    'Image::ExifTool::Exif::Main' => {\n"
    "        0x9c9b => {\n"
    "            Name => 'XPTitle', Format => 'undef', Writable => 'int8u', WriteGroup => 'IFD0',\n"
    "            ValueConv => '$self->Decode($val,\"UTF16\",\"II\")',\n"
    "            ValueConvInv => '$self->Encode($val,\"UTF16\",\"II\") . \"\\0\\0\"',\n"
    "        },\n"
    "        0x9c9c => {\n"
    "            Name => 'XPComment', Format => 'undef', Writable => 'int8u', WriteGroup => 'IFD0',\n"
    "            ValueConv => '$self->Decode($val,\"UTF16\",\"II\")',\n"
    "            ValueConvInv => '$self->Encode($val,\"UTF16\",\"II\") . \"\\0\\0\"',\n"
    "        },\n"
    "        0x9c9d => {\n"
    "            Name => 'XPAuthor', Format => 'undef', Writable => 'int8u', WriteGroup => 'IFD0',\n"
    "            ValueConv => '$self->Decode($val,\"UTF16\",\"II\")',\n"
    "            ValueConvInv => '$self->Encode($val,\"UTF16\",\"II\") . \"\\0\\0\"',\n"
    "        },\n"
    "        0x9c9e => {\n"
    "            Name => 'XPKeywords', Format => 'undef', Writable => 'int8u', WriteGroup => 'IFD0',\n"
    "            ValueConv => '$self->Decode($val,\"UTF16\",\"II\")',\n"
    "            ValueConvInv => '$self->Encode($val,\"UTF16\",\"II\") . \"\\0\\0\"',\n"
    "        },\n"
    "        0x9c9f => {\n"
    "            Name => 'XPSubject', Format => 'undef', Writable => 'int8u', WriteGroup => 'IFD0',\n"
    "            ValueConv => '$self->Decode($val,\"UTF16\",\"II\")',\n"
    "            ValueConvInv => '$self->Encode($val,\"UTF16\",\"II\") . \"\\0\\0\"',\n"
    "        },\n"
    "    },\n"
    ");\n"
    "1;\n";

namespace {

// True when `path` is a regular file of this user, writable by nobody else, whose content is
// exactly the configuration text. Links are not followed.
bool holds_config(const fs::path& path) {
  try {
    // The checks and the read below use this one descriptor, so they concern the same file even if
    // the path is replaced meanwhile.
    FileDescriptor fd = open_regular_file(path.string(), Links::kRefuse);
    struct stat st;
    // 022 are the write bits of group and others: 0644 passes, 0664 leaves 020 and fails. A
    // different size can't match, so such a file isn't read at all.
    if (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0 ||
        st.st_size != static_cast<off_t>(LOOK_CONFIG_TEXT.size())) {
      return false;
    }
    return read_to_end(fd) == LOOK_CONFIG_TEXT;
  } catch (const Error&) {
    // A file that can't be opened or read counts as not matching, which leads ensure_look_config
    // to write it.
    return false;
  }
}

struct LookConfigCell {
  std::mutex mutex;
  // Kept apart from the path, because an empty path alone could mean either "not tried yet" or
  // "tried and failed".
  bool decided = false;
  std::optional<fs::path> path;
};

LookConfigCell& cell() {
  // Built on first use, so it is ready even for a call made during static initialization.
  static LookConfigCell c;
  return c;
}

std::optional<fs::path> write_look_config() {
  fs::path path;
  try {
    path = paths::private_temp_dir() / kLookConfigFileName;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!ensure_look_config(path)) return std::nullopt;
  return path;
}

}  // namespace

bool ensure_look_config(const fs::path& path) {
  // A matching file short-circuits the write. Mode 0600 has no bits of 022, so the new file passes
  // the mode check next time.
  return holds_config(path) ||
         replace_file_atomically(path.string(), LOOK_CONFIG_TEXT, Replacement{.mode = 0600}) == 0;
}

std::optional<fs::path> look_config_path() {
  LookConfigCell& c = cell();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.decided) {
    c.path = write_look_config();
    // Set after the write: an exception leaves it false and the next call tries again, while a
    // returned none is stored as final.
    c.decided = true;
  }
  return c.path;
}

void reset_look_config_for_test() {
  LookConfigCell& c = cell();
  std::lock_guard<std::mutex> lock(c.mutex);
  // The file stays on disk; the next decision checks it again and keeps it if it still matches.
  c.decided = false;
  c.path.reset();
}

}  // namespace phorvex
