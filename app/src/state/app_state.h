// AppState: the application's state registry (what the shell hands to commands: the Inspector's
// state from the start, the catalog once set up) and the process-wide cells written once at start-up. Thread-safety: registration happens once on the
// main thread; lookups are safe from any thread afterwards.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/src/catalog/catalog_state.h"
#include "app/src/core/set_once.h"
#include "app/src/inspector/inspector_state.h"

namespace phorvex {

class Shell;

class AppState {
 public:
  // Keeps the first registration; later ones are ignored.
  void register_catalog(std::unique_ptr<CatalogState> state);
  // The registered catalog, or nullptr before the set-up step registered it.
  CatalogState* catalog() const { return catalog_ptr_.load(); }
  // The registered catalog; throws Error when none is registered yet.
  CatalogState& require_catalog() const;
  // The Inspector's state: there from construction, for the whole process.
  InspectorState& inspector() { return inspector_; }

 private:
  InspectorState inspector_;
  std::unique_ptr<CatalogState> catalog_;
  std::atomic<CatalogState*> catalog_ptr_{nullptr};
};

// A handle to the running application (its shell), set once by the set-up step.
extern SetOnce<Shell*> APP_HANDLE;

}  // namespace phorvex
