/*
 * Publishes the catalog once and hands it to commands, which get an Error until then.
 */
#include "app/src/state/app_state.h"

#include "app/src/core/error.h"

namespace phorvex {

SetOnce<Shell*> APP_HANDLE;

void AppState::register_catalog(std::unique_ptr<CatalogState> state) {
  if (catalog_ptr_.load()) return;
  catalog_ = std::move(state);
  // Stored last, so a thread that sees the pointer finds catalog_ already in place.
  catalog_ptr_.store(catalog_.get());
}

CatalogState& AppState::require_catalog() const {
  CatalogState* state = catalog_ptr_.load();
  if (!state) throw Error("state not managed for field `state` on command: the catalog is not open yet");
  return *state;
}

}  // namespace phorvex
