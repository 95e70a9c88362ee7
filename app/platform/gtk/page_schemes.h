// The web view's two schemes: `app:` serves the embedded page (index.html carries the page's
// Content-Security-Policy) and the large answers waiting in an AnswerStore, each once and while
// they are still being written, and `asset:` serves regular files inside the real thumbnail
// folder and refuses everything else. Both are registered as secure and CORS-enabled. Main
// thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "app/context/embedded_asset_table.h"
#include "app/platform/answer_store.h"

namespace phorvex {

// `assets` and `answers` must outlive the web context (both live until the process ends).
void register_page_schemes(WebKitWebContext* context, const EmbeddedAssetTable& assets,
                           AnswerStore& answers, std::function<std::optional<std::filesystem::path>()> thumbnails_dir);

}  // namespace phorvex
