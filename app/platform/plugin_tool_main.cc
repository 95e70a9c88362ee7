// phorvex-plugins: the desktop's preview plug-in tool. Keeps the per-user registry of preview
// plug-ins that the preview host reads at each start.
//   -m -v -i ID      list the registrations of ID ("+" in use, "-" switched off, " " no choice)
//   -e use|ignore -i ID   record the user's choice for ID
//   -a PATH -i ID    register the plug-in folder PATH as ID
//   -r               reset: the host reads the registry at each start, so nothing to do
#include <cstdio>
#include <string>
#include <vector>

#include "app/platform/paths.h"
#include "app/platform/plugin_registry.h"
#include "app/src/core/error.h"

namespace {

int usage() {
  std::fputs("usage: phorvex-plugins -m -v -i ID | -e use|ignore -i ID | -a PATH -i ID | -r\n",
             stderr);
  return 2;
}

int run(const std::vector<std::string>& args) {
  using phorvex::PluginRegistration;
  using phorvex::PluginRegistry;
  bool match = false, reset = false;
  std::string id, elect, add;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool has_value = i + 1 < args.size();
    if (a == "-m") match = true;
    else if (a == "-v") continue;
    else if (a == "-r") reset = true;
    else if (a == "-i" && has_value) id = args[++i];
    else if (a == "-e" && has_value) elect = args[++i];
    else if (a == "-a" && has_value) add = args[++i];
    else return usage();
  }
  if (reset) return 0;
  std::filesystem::path file = phorvex::paths::plugin_registry_file();
  PluginRegistry registry = PluginRegistry::load(file);
  if (match) {
    std::fputs(registry.listing(id).c_str(), stdout);
    return 0;
  }
  if (id.empty()) return usage();
  if (!add.empty()) {
    registry.add(id, add);
    registry.save(file);
    return 0;
  }
  if (elect == "use" || elect == "ignore") {
    auto choice = elect == "use" ? PluginRegistration::Election::kUse
                                 : PluginRegistration::Election::kIgnore;
    if (!registry.elect(id, choice)) {
      std::fprintf(stderr, "no plug-in is registered as %s\n", id.c_str());
      return 1;
    }
    registry.save(file);
    return 0;
  }
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "phorvex-plugins: %s\n", e.what());
    return 1;
  }
}
