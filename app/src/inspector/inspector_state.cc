/*
 * Guards the readable paths and the one waiting list with a mutex each. offer and take form a
 * handshake: lists are stored until take clears awaiting_take_, and after that an existing window
 * gets them as events from the caller.
 */
#include "app/src/inspector/inspector_state.h"

#include "app/src/core/json_writer.h"

namespace phorvex {

std::string inspector_files_json(const InspectorFiles& files) {
  JsonWriter w;
  w.begin_object();
  write_string_list_entry(w, "paths", files.paths);
  w.key("start");
  w.value(files.start);
  w.key("folder");
  w.value(files.folder);
  w.end_object();
  return w.take();
}

void InspectorState::allow(const std::vector<std::string>& paths) {
  std::lock_guard<std::mutex> lock(allowed_mutex_);
  allowed_paths_.insert(paths.begin(), paths.end());
}

bool InspectorState::allowed(const std::string& path) {
  std::lock_guard<std::mutex> lock(allowed_mutex_);
  return allowed_paths_.count(path) != 0;
}

InspectorState::Delivery InspectorState::offer(InspectorFiles files, bool window_exists) {
  std::lock_guard<std::mutex> lock(pending_mutex_);
  // On kEvent the list is dropped here, so the caller must have built its payload beforehand.
  if (window_exists && !awaiting_take_) return Delivery::kEvent;
  pending_files_ = std::move(files);
  awaiting_take_ = true;
  return Delivery::kPending;
}

std::optional<InspectorFiles> InspectorState::take() {
  std::lock_guard<std::mutex> lock(pending_mutex_);
  std::optional<InspectorFiles> files = std::move(pending_files_);
  // A moved-from optional still holds a value; without the reset a second take would answer an
  // emptied list instead of nullopt.
  pending_files_.reset();
  awaiting_take_ = false;
  return files;
}

}  // namespace phorvex
