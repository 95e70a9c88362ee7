// fetch_place: one reverse-geocoding lookup over HTTPS. Waits for its turn at the throttle, sends
// GET {base}/reverse?format=jsonv2&lat=..&lon=..&zoom=14&addressdetails=1 on a fresh connection
// (TLS verified, no redirects, https only) and reads the place text from the JSON answer.
// Thread-safety: blocking; runs on the blocking pool; no state beyond the throttle.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "app/src/geocode/geocode_throttle.h"

namespace phorvex {

inline constexpr const char* kDefaultGeocodeBaseUrl = "https://nominatim.openstreetmap.org";
inline constexpr const char* kGeocodeUserAgent = "Phorvex/0.1 (desktop photo metadata app)";
inline constexpr size_t kMaxGeocodeAnswerBytes = 2 * 1024 * 1024;

struct GeocodeService {
  std::string base_url = kDefaultGeocodeBaseUrl;
  std::optional<std::string> ca_file;  // none: the system's certificate authorities
  std::chrono::milliseconds head_timeout{30000};  // until the answer's head has arrived
  std::chrono::milliseconds body_timeout{30000};  // from then on, for the body
};

// The request address for a position; the numbers are written unrounded, shortest, no exponent.
std::string geocode_request_url(const std::string& base_url, double lat, double lon);

// The place text of the position, or none when the service knows nothing there. Throws Error:
//   "reverse geocoding request failed: {}"   no answer head (address, connection, TLS, time-out)
//   "reverse geocoding failed: HTTP {}"      a status outside 200..299, e.g. "429 Too Many Requests"
//   "failed to parse geocoding response: {}" the body can't be read (time-out, over 2 MiB) or parsed
std::optional<std::string> fetch_place(double lat, double lon, const GeocodeService& service,
                                       GeocodeThrottle& throttle);

}  // namespace phorvex
