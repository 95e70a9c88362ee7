// Two saves of the same photos sent at once, as the page's Save and Save All can be: the second
// waits for the first and finds nothing pending, so no photo fails and each is written once.
#include "app/src/editing/save_turns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/src/editing/editing_test_support.h"
#include "tests/bridge_test_support.h"
#include "tests/exiftool_testing.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

class SaveTurnsTest : public testing::BridgeTest {
 protected:
  std::future<std::string> send(const std::string& name, const std::string& args) {
    // The callback shares ownership of the promise, since the answer may come after this function
    // has returned.
    auto answer = std::make_shared<std::promise<std::string>>();
    std::future<std::string> future = answer->get_future();
    bridge_.handle(PageCall{"main", name, args,
                            [answer](std::string envelope) { answer->set_value(std::move(envelope)); }});
    return future;
  }

  testing::TempDir dir_;
};

TEST_F(SaveTurnsTest, TwoSavesOfTheSamePhotosAtOnceSaveEachOnce) {
  testing::use_bundled_exiftool();
  const fs::path shoot = dir_ / "shoot";
  fs::create_directories(shoot);
  const fs::path sample = testing::copy_fixture("Canon.jpg", dir_.path());
  // Copies of one fixture under distinct names, p0.jpg to p29.jpg, so the import yields thirty
  // rows.
  for (int i = 0; i < 30; ++i) fs::copy_file(sample, shoot / ("p" + std::to_string(i) + ".jpg"));
  ASSERT_EQ(value_of("import_folder", nlohmann::json{{"path", shoot.string()}}.dump())["imported"], 30);
  const std::vector<int64_t> ids = nlohmann::json::parse(
      testing::sql_value(catalog(), "SELECT json_group_array(id) FROM photos"));
  for (const char* mode : {"sidecar", "direct"}) {
    SCOPED_TRACE(mode);
    value_of("set_write_mode", nlohmann::json{{"mode", mode}}.dump());
    // The mode is part of the title, so the second pass makes the photos dirty again and neither
    // pass can match the other's writes or rows.
    const std::string title = std::string("Saved once in ") + mode;
    ASSERT_EQ(value_of("batch_edit_field",
                       nlohmann::json{{"photoIds", ids}, {"field", "title"}, {"value", title}}.dump()).dump(),
              R"({"updated":30,"failed":0})");
    testing::ExifToolArgLog log;
    // Both requests go out before either answer is read, so the two saves can overlap.
    std::future<std::string> listed = send("save_photos", nlohmann::json{{"photoIds", ids}}.dump());
    std::future<std::string> all = send("save_all_dirty", "{}");
    uint64_t updated = 0;
    for (std::future<std::string>* answer : {&listed, &all}) {
      // A bounded wait turns two saves stuck on each other into a failed assertion; get() alone
      // would hang the test.
      ASSERT_EQ(answer->wait_for(std::chrono::minutes(5)), std::future_status::ready);
      const nlohmann::json envelope = nlohmann::json::parse(answer->get());
      ASSERT_TRUE(envelope.contains("ok")) << envelope.dump();
      EXPECT_EQ(envelope["ok"]["failures"], nlohmann::json::array()) << envelope.dump();
      // How the photos split between the saves depends on timing, 30 and 0 or 12 and 18 for
      // example, so only the sum is fixed.
      updated += envelope["ok"]["updated"].get<uint64_t>();
    }
    EXPECT_EQ(updated, 30u);
    // One write per photo carries the title.
    int writes = 0;
    for (const auto& run : log.calls()) {
      for (const std::string& arg : run) {
        // Matching the end of the argument accepts whichever tag carries the title. One run may
        // set it in several tags, so the break counts that run once; a photo written twice would
        // bring the total to 31.
        if (arg.ends_with("=" + title)) {
          ++writes;
          break;
        }
      }
    }
    EXPECT_EQ(writes, 30);
    EXPECT_EQ(testing::sql_value(catalog(), "SELECT COUNT(*) FROM photos WHERE dirty = 0 AND title = '" + title + "'"),
              "30");
  }
}

}  // namespace
}  // namespace phorvex
