/*
 * Performs one blocking HTTPS lookup with libcurl and turns the outcome into a place text or an
 * Error. fetch_place configures a handle, waits for its turn and runs the transfer, while three
 * callbacks share one Exchange. on_header records the status and the moment the head arrived,
 * on_body collects the answer, and on_progress enforces the two time limits. A callback stops the
 * transfer through its return value, so the cause is read from the Exchange before curl's own
 * error code.
 */
#include "app/src/geocode/fetch_place.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/src/core/error.h"
#include "app/src/core/number_text.h"
#include "app/src/geocode/http_reason_phrase.h"
#include "app/src/geocode/place_text.h"

namespace phorvex {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Which prefix is used depends on whether the answer's head had arrived when things went wrong.
constexpr const char* kRequestFailed = "reverse geocoding request failed: ";
constexpr const char* kParseFailed = "failed to parse geocoding response: ";

// Lookups may start on several threads at once; call_once runs the global setup a single time and
// makes the others wait for it.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool starts_with_https(const std::string& url) {
  static const std::string scheme = "https://";
  if (url.size() < scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

// The state of one exchange, shared with curl's callbacks.
struct Exchange {
  CURL* curl = nullptr;
  GeocodeService limits;
  SteadyClock::time_point started = SteadyClock::now();
  SteadyClock::time_point head_arrived;
  bool head_done = false;
  long status = 0;
  std::string body;
  std::string stop_reason;  // set when one of our callbacks ended the transfer
};

// curl hands over one header line per call, and a blank line ends a head. Only then is the status
// final enough to act on.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line != "\r\n" && line != "\n") return n;
  long status = 0;
  curl_easy_getinfo(ex->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return n;  // an interim head; the real one follows
  ex->head_done = true;
  ex->head_arrived = SteadyClock::now();
  ex->status = status;
  // Returning less than was given makes curl abort, so an error answer's body is never downloaded.
  if (status < 200 || status > 299) return 0;  // the body isn't wanted
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  // Checked before appending, so the body never grows past the limit; exactly 2097152 bytes still
  // pass.
  if (ex->body.size() + n > kMaxGeocodeAnswerBytes) {
    ex->stop_reason = "the answer is larger than 2 MiB";
    return 0;
  }
  ex->body.append(data, n);
  return n;
}

// curl calls this repeatedly during the transfer, and a nonzero result aborts it. A limit is
// therefore noticed at the next call, slightly after it has passed. The head and body clocks are
// separate, so a slow head does not shorten the time for the body.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* ex = static_cast<Exchange*>(user);
  const auto now = SteadyClock::now();
  if (!ex->head_done && now - ex->started > ex->limits.head_timeout) {
    ex->stop_reason = "no answer within " + std::to_string(ex->limits.head_timeout.count()) + " ms";
    return 1;
  }
  if (ex->head_done && now - ex->head_arrived > ex->limits.body_timeout) {
    ex->stop_reason =
        "the answer's body took longer than " + std::to_string(ex->limits.body_timeout.count()) + " ms";
    return 1;
  }
  return 0;
}

std::string status_text(long status) {
  auto phrase = http_reason_phrase(status);
  return std::to_string(status) + " " + (phrase ? std::string(*phrase) : "<unknown status code>");
}

}  // namespace

std::string geocode_request_url(const std::string& base_url, double lat, double lon) {
  std::string base = base_url;
  if (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/reverse?format=jsonv2&lat=" + plain_number_text(lat) + "&lon=" +
         plain_number_text(lon) + "&zoom=14&addressdetails=1";
}

std::optional<std::string> fetch_place(double lat, double lon, const GeocodeService& service,
                                       GeocodeThrottle& throttle) {
  // Refused before the throttle, so a bad address neither uses up a turn nor opens a connection.
  if (!starts_with_https(service.base_url)) {
    throw Error(std::string(kRequestFailed) + "the geocoding address must use https");
  }
  init_curl_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw Error(std::string(kRequestFailed) + "could not create the HTTP client");

  Exchange ex;
  ex.curl = curl.get();
  ex.limits = service;
  char error_buffer[CURL_ERROR_SIZE] = {0};
  const std::string url = geocode_request_url(service.base_url, lat, lon);
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  // A redirect stays a 3xx answer, which on_header stops and the status check below reports.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps curl from using signals, which affect the whole process and do not suit a multi-threaded
  // program.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (service.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, service.ca_file->c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, kGeocodeUserAgent);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
  // Without this, curl never calls on_progress and neither time limit would apply.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);

  throttle.wait_turn();
  // Restarted after the wait, because time spent queueing would otherwise count against
  // head_timeout.
  ex.started = SteadyClock::now();
  const CURLcode rc = curl_easy_perform(h);

  // Must come before the `rc` test: on_header aborts these transfers, so `rc` holds a write error
  // that would hide a 429.
  if (ex.head_done && (ex.status < 200 || ex.status > 299)) {
    throw Error("reverse geocoding failed: HTTP " + status_text(ex.status));
  }
  if (rc != CURLE_OK) {
    // Our own reason goes first, since curl only knows that a callback stopped it. Next comes its
    // detailed message, then the generic text for the code.
    std::string why = !ex.stop_reason.empty() ? ex.stop_reason
                      : error_buffer[0] != '\0' ? std::string(error_buffer)
                                                : std::string(curl_easy_strerror(rc));
    throw Error((ex.head_done ? kParseFailed : kRequestFailed) + why);
  }
  nlohmann::json answer;
  try {
    // An empty body is not valid JSON and ends up here as a parse failure too.
    answer = nlohmann::json::parse(ex.body);
  } catch (const nlohmann::json::exception& e) {
    throw Error(std::string(kParseFailed) + e.what());
  }
  return place_text(answer);
}

}  // namespace phorvex
