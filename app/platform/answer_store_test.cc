#include "app/platform/answer_store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace phorvex {
namespace {

std::string path_of(const std::string& pointer) {
  return nlohmann::json::parse(pointer).at("fetch").get<std::string>();
}

TEST(AnswerStoreTest, EachAnswerIsTakenOnceUnderItsOwnId) {
  AnswerStore store;
  std::string a = store.keep(R"({"ok":"first"})");
  std::string b = store.keep(R"({"ok":"second"})");
  ASSERT_EQ(path_of(a).rfind("/answers/", 0), 0u) << a;
  EXPECT_EQ(path_of(a).size(), std::string("/answers/").size() + 32);
  EXPECT_NE(path_of(a), path_of(b));

  EXPECT_EQ(store.take(path_of(b)), R"({"ok":"second"})");
  EXPECT_EQ(store.take(path_of(b)), std::nullopt);
  EXPECT_EQ(store.take(path_of(a)), R"({"ok":"first"})");
  for (const char* path : {"/answers/", "/answers", "/index.html", ""}) {
    EXPECT_EQ(store.take(path), std::nullopt) << path;
  }
}

TEST(AnswerStoreTest, TheOldestUnclaimedAnswersAreDropped) {
  AnswerStore store;
  std::string oldest = store.keep("0");
  std::string last;
  for (size_t i = 1; i <= AnswerStore::kMaxWaiting; ++i) last = store.keep(std::to_string(i));
  EXPECT_EQ(store.take(path_of(oldest)), std::nullopt);
  EXPECT_EQ(store.take(path_of(last)), std::to_string(AnswerStore::kMaxWaiting));
}

}  // namespace
}  // namespace phorvex
