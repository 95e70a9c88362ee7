#include "app/platform/gtk/page_assets.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/platform/asset_scope.h"

namespace fs = std::filesystem;

namespace phorvex {

// Served from the page's build output until the compressed table is compiled in.
std::optional<PageAsset> find_page_asset(const std::string& path) {
  if (path.empty() || path.front() != '/' || path.find("..") != std::string::npos) return std::nullopt;
  fs::path file = fs::path(PHORVEX_PAGE_DIST) / path.substr(1);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return PageAsset{bytes.str(), content_type_for(path)};
}

}  // namespace phorvex
