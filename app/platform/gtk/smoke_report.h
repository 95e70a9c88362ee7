// Test-only observation hook of the desktop smoke test. When PHORVEX_SMOKE_REPORT names a file,
// `smoke_report` appends one line to it; when PHORVEX_SMOKE_SCRIPT also names a script, windows
// inject it into their page and let it append lines through the "phorvexSmoke" message handler.
// Without the variables everything here is a no-op. Thread-safety: any thread.
#pragma once

#include <optional>
#include <string>

namespace phorvex {

bool smoke_reporting();
void smoke_report(const std::string& line);
// The probe script's text, or nullopt when none is configured.
std::optional<std::string> smoke_script();

}  // namespace phorvex
