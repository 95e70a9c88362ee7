// InspectorState: what the Inspector may read and the list waiting for its window. Every path ever
// handed to the Inspector is recorded in the allowed set (exact text, never removed); the pending
// list holds the newest list for a window whose page has not taken one yet. InspectorFiles is that
// list: the paths to page through, the index to start at and the folder's name.
// Thread-safety: any thread. The two locks are independent and never held together.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace phorvex {

struct InspectorFiles {
  std::vector<std::string> paths;
  uint64_t start = 0;
  std::optional<std::string> folder;
  bool operator==(const InspectorFiles&) const = default;
};

// {"paths":[...],"start":N,"folder":"name"|null}
std::string inspector_files_json(const InspectorFiles& files);

class InspectorState {
 public:
  // Adds every path to the allowed set.
  void allow(const std::vector<std::string>& paths);
  bool allowed(const std::string& path);

  // How a new list reaches the Inspector window (decided under the pending lock).
  enum class Delivery {
    kEvent,    // the window's page has taken its list: send it the event
    kPending,  // stored for the window's page, which has not asked yet
  };
  // With no window, stores the list and starts over (the new window's page takes it); with a
  // window whose page has not taken its list yet, replaces the stored list; otherwise stores
  // nothing and answers kEvent.
  Delivery offer(InspectorFiles files, bool window_exists);
  // The stored list (emptied), or nullopt; from now on lists go to the page as events.
  std::optional<InspectorFiles> take();

 private:
  std::mutex allowed_mutex_;
  std::set<std::string> allowed_paths_;

  std::mutex pending_mutex_;
  std::optional<InspectorFiles> pending_files_;
  bool awaiting_take_ = false;
};

}  // namespace phorvex
