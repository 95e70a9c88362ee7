/*
 * Turns system error numbers, special files and ExifTool's output into short English phrases. An
 * error number or complaint alone is often ambiguous, so several functions look at the path again
 * at the time of the call and choose the words by what they find there. exiftool_complaint_message
 * first tries the causes that exiftool_write_message can confirm on disk, and only then has
 * exiftool_words rewrite ExifTool's own lines. Functions returning an optional give nothing when
 * they have no finding, which leaves the wording to the caller.
 */
#include "app/platform/user_messages.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/platform/disk_space.h"
#include "app/src/core/utf8.h"

namespace phorvex {

namespace {

namespace fs = std::filesystem;

// The folder a file at `path` is made in.
std::string folder_of(const std::string& path) {
  // A bare name such as "photo.jpg" has an empty parent path, which stat and access can't resolve,
  // so it becomes ".".
  std::string folder = fs::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

bool on_read_only_disk(const std::string& path) {
  struct statvfs st {};
  return ::statvfs(path.c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
}

// An unknown amount of free space counts as not full; only a reported zero does.
bool disk_is_full(const std::string& path) {
  std::optional<uint64_t> room = free_bytes(path);
  return room && *room == 0;
}

// Whether `path` leads (through links) into the kernel's process table.
bool links_into_proc(const std::string& path) {
  // Only a path whose last component is itself a link passes this test; weakly_canonical then
  // resolves the whole chain. The closing slash in "/proc/" keeps a folder such as "/process" from
  // matching.
  std::error_code ec;
  if (!fs::is_symlink(path, ec)) return false;
  const fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const std::string text = real.string();
  return text == "/proc" || text.rfind("/proc/", 0) == 0;
}

// Whether `path` (links followed) lies in the kernel's process table.
bool lies_in_proc(const std::string& path) {
  constexpr long kProcMagic = 0x9fa0;  // PROC_SUPER_MAGIC
  struct statfs st {};
  return ::statfs(path.c_str(), &st) == 0 && static_cast<long>(st.f_type) == kProcMagic;
}

constexpr size_t kEchoedBytes = 200;

std::string_view without_prefix(std::string_view text, std::string_view prefix) {
  if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  return text;
}

std::string_view trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  // A start was found, so a last character exists too: "  ab\n" gives start 2, last 3 and length
  // 2.
  return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// One line of ExifTool's complaint in the program's words, or its text without the markers.
std::string complaint_line(std::string_view line, const std::string& target) {
  // The markers come off from the outside in, so "Warning: [minor] Bad data" becomes "Bad data"
  // and the starts_with tests below can match.
  line = without_prefix(without_prefix(without_prefix(line, "Error: "), "Warning: "), "[minor] ");
  line = without_prefix(line, "[Minor] ");
  // ExifTool ends a line about a file with " - PATH".
  for (const std::string& name : {target, fs::path(target).filename().string()}) {
    // The 3 is the length of " - ". With the suffix left on, "File is empty - a.jpg" would miss
    // the exact comparison below.
    if (!name.empty() && line.ends_with(" - " + name)) line.remove_suffix(name.size() + 3);
  }
  // Any other file it names by its whole path (a copy, a temporary name).
  if (const size_t at = line.rfind(" - /"); at != std::string_view::npos) line = line.substr(0, at);
  if (line.starts_with("Not a valid ")) {
    // "Not a valid JPG (looks more like a TXT)": the kind its name gives.
    std::string_view kind = line.substr(12);
    kind = kind.substr(0, kind.find(' '));
    return "the file is not a valid " + std::string(kind) + " file, whatever its name says";
  }
  if (line.find("XMP format error") != std::string_view::npos) return "its XMP can't be read: the text is broken";
  if (line.starts_with("No writable tags set from")) return "nothing in it could be copied";
  if (line == "File is empty") return "the file is empty";
  if (line.starts_with("Duplicate XMP property: ")) {
    return "the file's XMP holds its " + echoed(line.substr(24)) + " property twice, so ExifTool passed over its XMP";
  }
  if (line.starts_with("Ignored non-standard IPTC")) {
    return "the file's IPTC block is not laid out as the standard says, so ExifTool passed over it";
  }
  if (line.starts_with("Undersized ") || line.starts_with("Bad ")) {
    // Anything from " (" on is dropped, as the message adds its own brackets; if there is none,
    // find gives npos and the whole line stays.
    return "the file's own layout is damaged (" + echoed(line.substr(0, line.find(" ("))) + ")";
  }
  return "ExifTool answered: " + echoed(line);
}

}  // namespace

std::string disk_full_message(const std::string& path) { return no_space_message(path); }

std::string read_only_disk_message(const std::string& path) {
  return "the disk at " + disk_of(path) + " can only be read";
}

std::string system_error_message(int error_number, const std::string& path) {
  switch (error_number) {
    case ENOTDIR:
      return "a file stands where a folder should be";
    case ENOENT: {
      // Nothing there: the file went, or the folder it was to be made in doesn't exist.
      const std::string folder = folder_of(path);
      struct stat st {};
      if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return "the folder " + folder + " doesn't exist";
      }
      return kFileGoneMessage;
    }
    case ELOOP:
      return kSymlinkLoopMessage;
    case ENOSPC:
    case EDQUOT:
      return disk_full_message(path);
    case EROFS:
      return read_only_disk_message(path);
    case EACCES:
    case EPERM:
      return "permission was refused";
    case EISDIR:
      return kFolderNotFileMessage;
    case ENAMETOOLONG:
      return "the name is too long";
    case EFBIG:
      return "the file would be larger than the system allows";
    case EBUSY:
    case ETXTBSY:
      return "the file is in use by another program";
    case EIO:
      // Reading an entry such as /proc/self/mem can fail with EIO although no disk is at fault, so
      // this is ruled out before the disk is blamed.
      if (lies_in_proc(path)) return not_a_file_message(path);
      return "the disk at " + disk_of(path) + " failed to read or write";
    case EMFILE:
    case ENFILE:
      return "too many files are open at once";
    case EXDEV:
      return "the file is on another disk";
    case EEXIST:
      return "a file named " + fs::path(path).filename().string() + " is already there";
    case EINVAL:
    case ENXIO:
    case ENODEV:
      // These codes can mean that the operation doesn't suit the kind of file, so special files
      // are named first. not_a_photo_file gives nothing for a folder, hence the separate check
      // after it.
      if (std::optional<std::string> kind = not_a_photo_file(path)) return *kind;
      if (std::error_code ec; fs::is_directory(path, ec)) return kFolderNotFileMessage;
      return "the system refused to work on " + path;
    default:
      return std::string("the system answered: ") + std::strerror(error_number);
  }
}

std::string backup_name_refused_message(const std::string& name) {
  return name + " is the name of a backup copy: a photo can't be given a name ending in _original";
}

std::string sidecar_belongs_to_other_message(const std::string& name, const std::string& sidecar,
                                             const std::string& owner) {
  return "a photo named " + name + " would share the sidecar " + sidecar + " with " + owner;
}

std::optional<std::string> not_a_photo_file(const std::string& path) {
  // Links are examined before stat, which follows them and would describe only the target. Regular
  // files and folders both end in nullopt, as does a failed stat other than a link loop.
  if (links_into_proc(path)) return std::string(kProcLinkMessage);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ELOOP) return std::string(kSymlinkLoopMessage);
    return std::nullopt;
  }
  if (S_ISFIFO(st.st_mode)) return std::string(kFifoMessage);
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return std::string(kDeviceMessage);
  if (S_ISSOCK(st.st_mode)) return std::string(kSocketMessage);
  return std::nullopt;
}

std::string echoed(std::string_view text) {
  if (text.size() <= kEchoedBytes) return std::string(text);
  size_t end = 0;
  // Advances by whole characters so that the cut never splits one: after 199 ASCII bytes a
  // two-byte character would end at 201, so the text stops at 199. The ellipsis comes on top of
  // the 200-byte limit.
  while (end < text.size()) {
    const size_t next = end + decode_utf8_at(text, end).length;
    if (next > kEchoedBytes) break;
    end = next;
  }
  return std::string(text.substr(0, end)) + "…";
}

std::string no_free_name_message(std::string_view name, std::string_view folder) {
  return "no free name for " + echoed(name) + " in " + echoed(folder) + ": it and its numbered names up to (" +
         std::to_string(kFreeNameTries) + ") are all taken";
}

std::optional<std::string> special_file_kind(const std::string& path) {
  if (links_into_proc(path)) return std::string("a link into the system's process table (/proc)");
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISFIFO(st.st_mode)) return std::string("a named pipe");
  if (S_ISDIR(st.st_mode)) return std::string("a folder");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return std::string("a device");
  if (S_ISSOCK(st.st_mode)) return std::string("a socket");
  // Entries in /proc can look like regular files by their mode, so the file system is asked last.
  // Folders there have already returned as "a folder".
  if (lies_in_proc(path)) return std::string("part of the system's process table (/proc)");
  return std::nullopt;
}

std::string not_a_file_message(const std::string& path) {
  if (std::optional<std::string> kind = special_file_kind(path)) return echoed(path) + " is " + *kind + ", not a file";
  return echoed(path) + " is not a file";
}

std::optional<std::string> not_a_folder_message(const std::string& path) {
  std::optional<std::string> kind = special_file_kind(path);
  // This compares with the exact words special_file_kind returns for a directory; changing them
  // there alone would make every folder be reported as not a folder.
  if (kind && *kind == "a folder") return std::nullopt;
  struct stat st {};
  if (!kind && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) kind = "a file";
  if (!kind) return std::nullopt;
  return echoed(path) + " is " + *kind + ", not a folder";
}

std::string argument_not_utf8_message(std::string_view argument) {
  if (argument.empty()) return "an argument's name is not valid UTF-8";
  return "the argument `" + std::string(argument) + "` is not valid UTF-8";
}

std::optional<std::string> exiftool_write_message(std::string_view complaint,
                                                  const std::string& target) {
  const bool creating = complaint.find("Error creating file") != std::string_view::npos ||
                        complaint.find("Error renaming") != std::string_view::npos ||
                        complaint.find("Error opening") != std::string_view::npos;
  if (creating) {
    const std::string folder = folder_of(target);
    // The order matters: access with W_OK also fails on a read-only disk, so testing it first
    // would blame permissions. A missing folder (ENOENT) is not a refusal and falls through.
    if (on_read_only_disk(folder)) return read_only_disk_message(folder);
    if (disk_is_full(folder)) return disk_full_message(folder);
    if (::access(folder.c_str(), W_OK) != 0 && errno != ENOENT) {
      return "permission to write in " + folder + " was refused";
    }
  }
  if (complaint.find("File not found") != std::string_view::npos ||
      complaint.find("Format error") != std::string_view::npos) {
    if (std::optional<std::string> kind = not_a_photo_file(target)) return kind;
    struct stat st {};
    // Only these two codes show that the file is gone. After another failure, such as a folder
    // that may not be searched, the caller falls back on ExifTool's text.
    if (::stat(target.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
      return std::string(kFileGoneMessage);
    }
  }
  return std::nullopt;
}

std::string exiftool_complaint_message(std::string_view complaint, const std::string& target) {
  if (std::optional<std::string> known = exiftool_write_message(complaint, target)) return *known;
  std::string words = exiftool_words(complaint, target);
  // The words are empty when the complaint holds nothing but blank lines after its prefix.
  return words.empty() ? "ExifTool failed without saying why" : words;
}

std::string exiftool_words(std::string_view complaint, const std::string& target) {
  std::string words;
  std::string_view rest = without_prefix(complaint, "exiftool failed: ");
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = trimmed(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty()) continue;
    const std::string said = complaint_line(line, target);
    // Repeats are found in the translated text, so "Error: File is empty" and "Warning: File is
    // empty" give one phrase. A phrase contained in an earlier one is dropped as well.
    if (words.find(said) != std::string::npos) continue;
    if (!words.empty()) words += "; ";
    words += said;
  }
  return words;
}

// Unlike the fragments above, this is a whole sentence with its own capital and full stop, so it
// can't be placed after a colon or joined with "; " in the same way.
std::string too_many_keywords_message(size_t given, size_t most) {
  return "The list gives " + std::to_string(given) + " keywords, but a photo takes at most " +
         std::to_string(most) + ".";
}

}  // namespace phorvex
