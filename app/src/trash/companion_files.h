// The files that leave with a photo: ExifTool's backup ("<path>_original") and the photo's .xmp
// sidecar, the sidecar only when no other file of the folder still claims it. A file claims the
// sidecar when it has the sidecar's stem (letter case counts) and is not itself a backup; the
// photo being moved makes no claim, and files that already left make none either.
// Thread-safety: one CompanionFinder per call, used by one thread; reads the file system only.
// sidecar_is_claimed_now may be called from any thread.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace phorvex {

// Whether another file of the sidecar's folder than `photo_path` claims `sidecar`, as the folder
// is at this moment (listed now, not remembered). A folder that can't be listed claims it.
bool sidecar_is_claimed_now(const std::string& sidecar, const std::string& photo_path);

// Finds the companions of the photos of one call, listing each folder once: the call itself is
// the only one that changes the folders meanwhile, and it says so through left().
class CompanionFinder {
 public:
  // The backup and the sidecar of `photo_path` that exist as regular files and should move with
  // it, in that order.
  std::vector<std::string> companions(const std::string& photo_path);

  // Tells the finder that `path` has left its folder, so it no longer claims anything.
  void left(const std::string& path);

  // Whether another file of the sidecar's folder than `photo_path` claims `sidecar` (the test
  // above). A folder that can't be listed claims it.
  bool sidecar_is_claimed(const std::string& sidecar, const std::string& photo_path);

 private:
  // A folder's entries by file stem, read once. A folder that can't be listed (or whose listing
  // breaks off) claims every sidecar.
  struct Listing {
    bool complete = false;
    std::unordered_map<std::string, std::vector<std::string>> by_stem;  // stem -> file names
  };
  Listing& listing(const std::string& folder);

  std::unordered_map<std::string, Listing> folders_;
};

}  // namespace phorvex
