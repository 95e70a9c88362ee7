// Test-only observation hook of the desktop smoke test. When PHORVEX_SMOKE_REPORT names a file,
// `smoke_report` appends one line to it; when PHORVEX_SMOKE_SCRIPT also names a script, windows
// inject it into their page and let it append lines through the "phorvexSmoke" message handler.
// Without the variables everything here is a no-op. Thread-safety: any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace phorvex {

bool smoke_reporting();
void smoke_report(const std::string& line);
// "<label> answer-ready <command> <wall-clock ms since 1970> <bytes>": when a command's answer
// left the native side (for a streamed answer: when its first piece did, with 0 bytes), for the
// page's probe to compare with the moment it arrived.
void smoke_report_answer_ready(const std::string& label, const std::string& command, size_t bytes);
// The probe script's text, or nullopt when none is configured.
std::optional<std::string> smoke_script();

}  // namespace phorvex
