/*
 * Tests the parser on a made-up mount list, the lookup on a table of paths, and the reader on the
 * running process. Only the last depends on the machine, as it needs a readable /proc.
 */
#include "app/platform/mount_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace phorvex {
namespace {

TEST(MountTableTest, MountPointsAreReadFromTheKernelsListWithItsEscapesUndone) {
  // The third line has /photos as its fourth field, the root inside the mounted file system, which
  // must not be taken for the mount point. "\9es" is not octal and stays as written. The last two
  // lines have no fifth field and add nothing.
  const std::string mountinfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "41 22 8:17 / /mnt/My\\040Card rw,nosuid - vfat /dev/sdb1 rw\n"
      "42 22 8:18 /photos /media/back\\134slash\\011tab rw - ext4 /dev/sdb2 rw\n"
      "43 22 0:40 / /mnt/not\\9escape rw - tmpfs tmpfs rw\n"
      "broken line\n"
      "\n";
  EXPECT_EQ(parse_mount_points(mountinfo),
            (std::vector<std::string>{"/", "/mnt/My Card", "/media/back\\slash\ttab",
                                      "/mnt/not\\9escape"}));
}

TEST(MountTableTest, TheTopIsTheLongestMountPointAboveThePath) {
  // "/srv/" carries a trailing slash on purpose: it must still cover /srv/photos, and the answer
  // must come back as "/srv".
  const std::vector<std::string> mounts = {"/",          "/home",          "/mnt/card",
                                           "/mnt/card/inner", "/media/u/My Disk", "/srv/"};
  const struct {
    const char* path;
    const char* top;
  } cases[] = {
      {"/mnt/card/DCIM/100CANON", "/mnt/card"},
      {"/mnt/card", "/mnt/card"},
      {"/mnt/card2/DCIM", "/"},  // a name that only begins like a mount point
      {"/mnt/card/inner/a", "/mnt/card/inner"},
      {"/mnt/card/innerx", "/mnt/card"},
      {"/media/u/My Disk/Photos 2024", "/media/u/My Disk"},
      {"/home/me/Pictures", "/home"},
      {"/srv/photos", "/srv"},
      {"/opt/photos", "/"},
      {"/", "/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mount_top_directory(c.path, mounts), c.top) << c.path;
  }
  // Whatever the order of the table.
  std::vector<std::string> reversed(mounts.rbegin(), mounts.rend());
  EXPECT_EQ(mount_top_directory("/mnt/card/inner/a", reversed), "/mnt/card/inner");
  // With an empty list the search keeps its starting value, the root.
  EXPECT_EQ(mount_top_directory("/mnt/card/DCIM", {}), "/");
}

TEST(MountTableTest, ThisProcessesTableHasTheRoot) {
  std::optional<std::vector<std::string>> mounts = read_mount_points();
  ASSERT_TRUE(mounts.has_value());
  EXPECT_NE(std::find(mounts->begin(), mounts->end(), "/"), mounts->end());
}

}  // namespace
}  // namespace phorvex
