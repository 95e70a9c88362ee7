// A scratch disk for tests of files on another mount: a small tmpfs mounted on a fresh temporary
// folder, unmounted (lazily, so nothing left open can keep it) before the folder is removed.
// Mounting needs the right to mount; where that is refused, `mounted()` is false and `why_not()`
// says why, and the test skips with that message.
// Test-only; one owner.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/test_support.h"

namespace phorvex::testing {

class ScratchMount {
 public:
  // `size` as tmpfs takes it ("16m", "2m").
  explicit ScratchMount(const std::string& size = "16m") {
    const std::string options = "size=" + size + ",mode=0755";
    if (::mount("phorvex-test", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_not_ = std::string("can't mount a tmpfs for this test: ") + std::strerror(errno);
    }
  }
  ~ScratchMount() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  // The mount's top folder.
  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return dir_.path() / name; }

  // Makes the mounted file system read-only; false when the kernel refuses.
  bool make_read_only() {
    return ::mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  // Makes it writable again; false when the kernel refuses.
  bool make_writable() {
    return ::mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT, nullptr) == 0;
  }

  // Fills the mount to the last byte with one file, `name`; removing it frees the room again.
  void fill(const std::string& name = "filler") {
    std::FILE* f = std::fopen((dir_.path() / name).c_str(), "wb");
    if (!f) return;
    static const char block[4096] = {};
    while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
    }
    std::fflush(f);
    std::fclose(f);
    // The last partial block.
    f = std::fopen((dir_.path() / name).c_str(), "ab");
    if (!f) return;
    while (std::fwrite(block, 1, 1, f) == 1 && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace phorvex::testing
