// The page's files as the app: scheme serves them: bytes and content type by URL path
// ("/index.html", "/assets/..."). Thread-safety: safe from any thread.
#pragma once

#include <optional>
#include <string>

namespace phorvex {

struct PageAsset {
  std::string bytes;
  std::string content_type;
};

// nullopt for a path the page does not have.
std::optional<PageAsset> find_page_asset(const std::string& path);

}  // namespace phorvex
