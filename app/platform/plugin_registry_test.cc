/*
 * Runs the registry against real folders, links and FIFOs inside a temporary folder. The fixture
 * supplies one valid plug-in folder and an empty registry, and each test adds the odd paths or
 * files it needs. Expected paths go through fs::canonical, because the registry stores resolved
 * paths and the temporary folder may itself lie behind a link.
 */
#include "app/platform/plugin_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/src/core/error.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using Election = PluginRegistration::Election;

constexpr const char* kId = "com.example.preview";

class PluginRegistryTest : public ::testing::Test {
 protected:
  PluginRegistryTest() {
    fs::create_directories(plugin_);
    // The folder check looks at the extension and file type, not the content, so this text is
    // enough.
    testing::write_file(plugin_ / "libpreview.so", "ELF");
  }
  std::string add_error(const fs::path& path) {
    return testing::error_message([&] { registry_.add(kId, path.string()); });
  }

  testing::TempDir dir_;
  // Must stay declared after dir_, which its initializer uses.
  fs::path plugin_ = dir_ / "plugin";
  PluginRegistry registry_;
};

TEST_F(PluginRegistryTest, RefusesWhatIsNotAPluginFolderAndNamesIt) {
  fs::create_directories(dir_ / "empty");
  testing::write_file(dir_ / "file", "x");
  // Nothing ever writes to this FIFO, so a check that opened it for reading in the ordinary way
  // would hang the test.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir_ / "fake");
  fs::create_directories(dir_ / "fake" / "libpreview.so");  // a folder, not a library
  const std::pair<fs::path, std::string> cases[] = {
      {dir_ / "missing", "No such file or directory"},
      {dir_ / "file", "not a folder"},
      {dir_ / "fifo", "not a folder"},
      {dir_ / "empty", "it holds no plug-in library"},
      {dir_ / "fake", "it holds no plug-in library"},
  };
  for (const auto& [path, reason] : cases) {
    EXPECT_EQ(add_error(path), "not a plug-in folder: " + path.string() + ": " + reason);
  }
  // An empty path fails the field check, which comes before the folder check, hence the different
  // message.
  EXPECT_EQ(add_error(""), "an identifier or path may not be empty or hold a tab or line break");
  EXPECT_TRUE(registry_.registrations().empty());
}

TEST_F(PluginRegistryTest, KeepsEachFolderOnceInItsResolvedForm) {
  fs::create_directory_symlink(plugin_, dir_ / "link");
  registry_.add(kId, plugin_.string());
  // Set before the repeated adds, so that a replaced entry would show up as kNone.
  registry_.elect(kId, Election::kIgnore);
  registry_.add(kId, (dir_ / "link").string());
  // The link leads to plugin, ".." from there is the temporary folder, and "plugin" leads back to
  // the same place.
  registry_.add(kId, (dir_ / "link" / ".." / "plugin" / ".").string());
  registry_.add("com.example.other", plugin_.string());
  const std::string canonical = fs::canonical(plugin_).string();
  EXPECT_EQ(registry_.registrations(),
            (std::vector<PluginRegistration>{{kId, canonical, Election::kIgnore},
                                             {"com.example.other", canonical, Election::kNone}}));

  // Copies saved by an older tool go when the folder is added again; the first keeps its choice.
  const fs::path file = dir_ / "config" / "plugins";
  testing::write_file(dir_ / "plugins-old", "use\t" + std::string(kId) + "\t" + canonical + "\n" + "none\t" + kId +
                                                "\t" + (dir_ / "link").string() + "\n");
  PluginRegistry old = PluginRegistry::load(dir_ / "plugins-old");
  // Loading does not merge entries: the direct path and the one through the link both remain until
  // add compares their resolved forms.
  ASSERT_EQ(old.registrations().size(), 2u);
  old.add(kId, plugin_.string());
  // The config folder does not exist yet, so this also covers save creating it.
  old.save(file);
  EXPECT_EQ(PluginRegistry::load(file).registrations(),
            (std::vector<PluginRegistration>{{kId, canonical, Election::kUse}}));
}

TEST_F(PluginRegistryTest, ARelativeFolderIsStoredAbsolute) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_.path());
  registry_.add(kId, "plugin");
  // The working directory belongs to the whole process, so it is put back before the assertion,
  // which may leave the test early.
  fs::current_path(before);
  ASSERT_EQ(registry_.registrations().size(), 1u);
  EXPECT_EQ(registry_.registrations()[0].path, fs::canonical(plugin_).string());
}

TEST_F(PluginRegistryTest, AFifoInTheRegistrysPlaceIsRefusedAtOnce) {
  const fs::path file = dir_ / "plugins";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  // stat succeeds on a FIFO, so load passes its absent-file check and the refusal comes from the
  // read. The path appears twice because load puts its own lead before the reader's message.
  EXPECT_EQ(testing::error_message([&] { PluginRegistry::load(file); }),
            "couldn't read " + file.string() + ": " + file.string() + " is a named pipe, not a file");
  EXPECT_TRUE(PluginRegistry::load(dir_ / "absent").registrations().empty());
}

}  // namespace
}  // namespace phorvex
