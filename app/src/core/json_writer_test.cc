/*
 * Checks the writer's exact output, commas and escapes included, and that a list entry is refused
 * outside an object.
 */
#include "app/src/core/json_writer.h"

#include <gtest/gtest.h>

namespace phorvex {
namespace {

TEST(JsonWriterTest, WritesCompactOrderedJson) {
  JsonWriter w;
  w.begin_object();
  w.key("id");
  w.value(int64_t{7});
  w.key("name");
  w.value("a \"q\" \\ \n\x01 \xC3\xA9");
  w.key("lat");
  w.value(std::optional<double>());
  w.key("ap");
  w.value(8.0);
  write_string_list_entry(w, "keywords", {"b", "A"});
  // The largest uint64_t doesn't fit int64_t, so this shows the unsigned overload keeps the whole
  // value.
  write_optional_u64_entry(w, "undoToken", uint64_t{18446744073709551615ull});
  write_optional_u64_entry(w, "none", std::nullopt);
  w.key("ok");
  w.value(true);
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\"id\":7,\"name\":\"a \\\"q\\\" \\\\ \\n\\u0001 \xC3\xA9\",\"lat\":null,\"ap\":8.0,"
            "\"keywords\":[\"b\",\"A\"],\"undoToken\":18446744073709551615,\"none\":null,\"ok\":true}");
}

TEST(JsonWriterTest, ListEntryNeedsAnObject) {
  JsonWriter w;
  w.begin_array();
  // The innermost level is an array, so key throws before writing.
  EXPECT_THROW(write_string_list_entry(w, "k", {}), Error);
  JsonWriter first;
  first.begin_object();
  write_string_list_entry(first, "k", {});
  first.end_object();
  EXPECT_EQ(first.text(), "{\"k\":[]}");
}

}  // namespace
}  // namespace phorvex
