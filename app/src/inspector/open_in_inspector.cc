/*
 * Turns the paths a user opens into a list and brings it to the Inspector window. Unusable paths
 * are dropped, a single remaining file grows into its sorted folder, and the resulting paths are
 * allowed before the list is offered to the state. The state's answer then decides between an
 * event and a stored list that the page fetches by take_inspector_files. Later commands are
 * checked against the same allowed set.
 */
#include "app/src/inspector/open_in_inspector.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/platform/task_runtime.h"
#include "app/src/core/error.h"
#include "app/src/core/utf8.h"
#include "app/src/inspector/inspectable_files.h"
#include "app/src/inspector/natural_order.h"

namespace fs = std::filesystem;

namespace phorvex {

namespace {

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  // The left side runs first, so ec is set before it is read; a missing file gives false and
  // doesn't throw.
  return fs::is_regular_file(fs::status(path, ec)) && !ec;
}

bool contains(const std::vector<std::string>& labels, const std::string& label) {
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// The file alone, when its folder listing can't show it.
InspectorFiles single_file(const std::string& path) { return {{path}, 0, std::nullopt}; }

// The path without "." components after the first and without repeated separators.
fs::path without_current_folder_steps(const fs::path& path) {
  // A leading "." stays, so "./a.jpg" has the folder "." and can be listed. ".." stays too, since
  // removing it as text could name another folder when a link is involved.
  fs::path out;
  for (const fs::path& part : path) {
    if (part == "." && !out.empty()) continue;
    if (part.empty()) continue;
    out /= part;
  }
  return out;
}

InspectorFiles folder_listing(const std::string& path) {
  fs::path file(path);
  fs::path folder = without_current_folder_steps(file).parent_path();
  // A bare name such as "a.jpg" has no parent and is shown alone.
  if (folder.empty()) return single_file(path);
  std::vector<fs::path> listing = list_inspectable_files(folder);
  std::stable_sort(listing.begin(), listing.end(), [](const fs::path& a, const fs::path& b) {
    return compare_natural(a.string(), b.string()) < 0;
  });
  // Both sides are normalised because the listing is built from the cleaned folder:
  // "/p/shoot//./b.jpg" must match the entry "/p/shoot/b.jpg".
  const fs::path wanted = file.lexically_normal();
  auto found = std::find_if(listing.begin(), listing.end(),
                            [&](const fs::path& entry) { return entry.lexically_normal() == wanted; });
  // A hidden file or one with another extension isn't in the listing, yet the user asked for it,
  // so it is shown alone.
  if (found == listing.end()) return single_file(path);

  InspectorFiles files;
  for (const fs::path& entry : listing) files.paths.push_back(lossy_utf8(entry.string()));
  files.start = static_cast<uint64_t>(found - listing.begin());
  fs::path name = folder.filename();
  // The root folder "/" has no last component, so its name stays nullopt.
  if (!name.empty()) files.folder = lossy_utf8(name.string());
  return files;
}

}  // namespace

std::optional<InspectorFiles> inspector_files_for(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    if (!is_valid_utf8(path)) {
      // Its lossy text would name another file or none, so it never enters the list.
      std::cerr << "could not inspect a path that is not valid UTF-8: " << lossy_utf8(path)
                << std::endl;
      continue;
    }
    if (is_regular_file(path)) files.push_back(path);
  }
  if (files.empty()) return std::nullopt;
  // Counted after the filter, so a file given with a subfolder still expands. The same file given
  // twice counts as two and stays as given.
  if (files.size() == 1) return folder_listing(files[0]);
  return InspectorFiles{std::move(files), 0, std::nullopt};
}

void open_in_inspector(Shell& shell, InspectorState& state, const std::vector<std::string>& paths) {
  std::optional<InspectorFiles> files = inspector_files_for(paths);
  if (!files) return;
  // Allowed before the list can reach the page, whose first read could otherwise be refused.
  state.allow(files->paths);

  const bool window_exists = contains(shell.window_labels(), kInspectorLabel);
  // Built now because the list is moved away in the next statement.
  std::string payload = inspector_files_json(*files);
  switch (state.offer(std::move(*files), window_exists)) {
    case InspectorState::Delivery::kEvent:
      shell.emit_to(kInspectorLabel, "inspector://files", payload);
      shell.bring_forward(kInspectorLabel);
      break;
    case InspectorState::Delivery::kPending:
      if (window_exists) {
        // The page is still loading and will take the stored list itself, so no event is sent.
        shell.bring_forward(kInspectorLabel);
      } else {
        // The task holds a reference, so the shell must outlive it.
        TaskRuntime::global().spawn([&shell] { open_inspector_window(shell); });
      }
      break;
  }
}

void open_inspector_window(Shell& shell) {
  if (auto error = shell.create_window(kInspectorLabel, "Phorvex Inspector", 1180, 760, 760, 480)) {
    std::cerr << "could not open the inspector window: " << *error << std::endl;
    return;
  }
  shell.bring_forward(kInspectorLabel);
}

void check_inspector_path(InspectorState& state, const std::string& path) {
  // The text must match exactly; another spelling of the same file is refused.
  if (!state.allowed(path)) throw Error("This file wasn't opened in the inspector");
}

JsonText take_inspector_files(InspectorState& state) {
  std::optional<InspectorFiles> files = state.take();
  return JsonText{files ? inspector_files_json(*files) : "null"};
}

void inspector_add_folder(Shell& shell, InspectorState& state, const std::string& path) {
  check_inspector_path(state, path);
  fs::path folder = fs::path(path).parent_path();
  // A bare name has an empty parent. "/" is its own parent, so the second test is needed to refuse
  // it.
  if (folder.empty() || !fs::path(path).has_relative_path()) throw Error("This file has no folder");
  // A main window the user closed is opened again; the folder reaches its page once it has loaded.
  if (!contains(shell.window_labels(), "main")) shell.show_main_window();
  // dump() throws on text that isn't valid UTF-8, hence the lossy conversion first.
  shell.emit_to("main", "inspector://import-folder", nlohmann::json(lossy_utf8(folder.string())).dump());
  shell.bring_forward("main");
}

}  // namespace phorvex
