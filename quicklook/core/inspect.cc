#include "quicklook/core/inspect.h"

#include "app/src/core/error.h"
#include "app/src/inspector/inspect.h"
#include "app/src/inspector/inspected_file.h"

namespace phorvex::quicklook {

std::string envelope_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string error_envelope(const std::string& message) {
  return envelope_text(nlohmann::json{{"error", message}});
}

std::string inspect_envelope(const std::string& path) {
  InspectedFile file;
  try {
    file = inspect(path);
  } catch (const Error& e) {
    return error_envelope(e.what());
  }
  // nlohmann::json keeps object keys in a sorted map, so reading the record's text back sorts
  // its keys at every level.
  nlohmann::json record = nlohmann::json::parse(inspected_file_json(file));
  return envelope_text(nlohmann::json{{"file", std::move(record)}});
}

}  // namespace phorvex::quicklook
