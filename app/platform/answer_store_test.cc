/*
 * Follows answers through the store as a page would: keep returns the pointer JSON, path_of
 * extracts the path, and taken claims the stream and reads it to its end. The streams kept here
 * are already complete, so reading them never blocks.
 */
#include "app/platform/answer_store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace phorvex {
namespace {

std::string path_of(const std::string& pointer) {
  return nlohmann::json::parse(pointer).at("fetch").get<std::string>();
}

// The whole text of the answer taken under `path`, or nullopt when there is none.
std::optional<std::string> taken(AnswerStore& store, const std::string& path) {
  std::shared_ptr<AnswerStream> stream = store.take(path);
  if (!stream) return std::nullopt;
  std::string text;
  while (std::optional<std::string> piece = stream->next()) text += *piece;
  return text;
}

TEST(AnswerStoreTest, EachAnswerIsTakenOnceUnderItsOwnId) {
  AnswerStore store;
  std::string a = store.keep(R"({"ok":"first"})");
  std::string b = store.keep(R"({"ok":"second"})");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(path_of(a).rfind("/answers/", 0), 0u) << a;
  EXPECT_EQ(path_of(a).size(), std::string("/answers/").size() + 32);
  EXPECT_NE(path_of(a), path_of(b));

  // The second answer is claimed first: ids, not the order of keeping, decide what is returned.
  EXPECT_EQ(taken(store, path_of(b)), R"({"ok":"second"})");
  EXPECT_EQ(taken(store, path_of(b)), std::nullopt);
  EXPECT_EQ(taken(store, path_of(a)), R"({"ok":"first"})");
  for (const char* path : {"/answers/", "/answers", "/index.html", ""}) {
    EXPECT_EQ(store.take(path), nullptr) << path;
  }
}

TEST(AnswerStoreTest, TheOldestUnclaimedAnswersAreDropped) {
  AnswerStore store;
  std::string oldest = store.keep("0");
  std::string last;
  // With "0" already waiting, the eighth pass makes nine entries, one over the limit, and "0" is
  // dropped.
  for (size_t i = 1; i <= AnswerStore::kMaxWaiting; ++i) last = store.keep(std::to_string(i));
  EXPECT_EQ(taken(store, path_of(oldest)), std::nullopt);
  EXPECT_EQ(taken(store, path_of(last)), std::to_string(AnswerStore::kMaxWaiting));
}

}  // namespace
}  // namespace phorvex
