// Sidecar files: the .xmp file beside a photo that sidecar mode reads and writes. Its expected
// name is the photo's with the extension replaced by "xmp" ("a/IMG_1.CR2" -> "a/IMG_1.xmp"). A
// file of the same folder whose name differs from that only in letter case ("a/IMG_1.XMP") is the
// same photo's sidecar: cameras and other programs write such names, and the file systems they
// come from don't tell case apart. Every road that reads or writes a sidecar finds it here.
// Thread-safety: the functions may be called from any thread; a SidecarFinder has one owner.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace phorvex {

// The expected sidecar of a photo; a name without extension gets ".xmp" appended.
std::string sidecar_path(const std::string& photo_path);

// Finds the sidecars of many photos, listing each folder at most once.
class SidecarFinder {
 public:
  // The photo's sidecar when one is there as a regular file (links followed): the expected name
  // first, else the folder's name that matches it but for case (the first in byte order when
  // several do). None when there is none.
  std::optional<std::string> find(const std::string& photo_path);

 private:
  // Per folder: the lower-cased names of its .xmp files and each one's first name in byte order.
  std::map<std::string, std::map<std::string, std::string>> folders_;
};

// One photo's sidecar (SidecarFinder::find).
std::optional<std::string> find_sidecar(const std::string& photo_path);

// The sidecar that sidecar mode writes: the one found, else the expected path.
std::string sidecar_to_write(const std::string& photo_path);

}  // namespace phorvex
