// The plug-in's inspection of one file: the Inspector's own read (inspect) of whatever path the
// host hands over, answered as the inspect envelope, {"file": <the record>} or {"error": <message>},
// compact, with the keys of every object in ascending byte order.
// Thread-safety: any thread, any number at once; the ExifTool runs queue on the Perl runner's lock.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace phorvex::quicklook {

// The envelope for `path` (valid UTF-8). Never throws Error: a failed read is the "error" member.
std::string inspect_envelope(const std::string& path);

// {"error": message}.
std::string error_envelope(const std::string& message);

// Compact text of `value` with every object's keys sorted; text that isn't UTF-8 is replaced,
// never refused.
std::string envelope_text(const nlohmann::json& value);

}  // namespace phorvex::quicklook
