/*
 * Keeps one boolean in a JSON file. Reading and storing both start from stored_defaults, which
 * gives an empty object when there is no usable one, so reading then falls back to true and
 * storing begins a new object.
 */
#include "quicklook/focus_preference.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/platform/paths.h"
#include "app/platform/regular_file.h"
#include "app/src/core/error.h"
#include "app/src/editing/text_file.h"

namespace phorvex::preview {
namespace {

constexpr const char* kKey = "showFocusPoint";

nlohmann::json stored_defaults() {
  try {
    // With exceptions switched off, malformed JSON parses to a discarded value, which fails the
    // is_object test below.
    nlohmann::json doc = nlohmann::json::parse(
        read_regular_file(paths::quicklook_defaults_file().string(), Links::kRefuse), nullptr, false);
    if (doc.is_object()) return doc;
  } catch (const std::exception&) {
    // Missing or unreadable: nothing stored.
  }
  return nlohmann::json::object();
}

}  // namespace

bool read_show_focus_point() {
  nlohmann::json doc = stored_defaults();
  auto it = doc.find(kKey);
  if (it == doc.end() || !it->is_boolean()) return true;
  return it->get<bool>();
}

bool store_show_focus_point(bool show) {
  try {
    std::filesystem::path file = paths::quicklook_defaults_file();
    std::filesystem::create_directories(file.parent_path());
    // Read again just before writing, so that only this key changes in what the file holds now.
    nlohmann::json doc = stored_defaults();
    doc[kKey] = show;
    replace_file_contents(file.string(), doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                          "couldn't store the preview's preference");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace phorvex::preview
