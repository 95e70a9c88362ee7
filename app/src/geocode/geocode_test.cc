/*
 * Tests coordinate rounding, request spacing and the whole lookup path, from a stored photo
 * through a local HTTPS server to the place cache. GeocodeTest runs that server with a certificate
 * from its own test authority and points the catalog's settings at it. Tests call either fetch(),
 * which uses a service built by hand, or geocode(), which goes through the catalog and cache.
 * Throttle waits run on a fake clock and cost no real time, whereas the head and body time-outs
 * are measured in real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/src/catalog/settings.h"
#include "app/src/core/error.h"
#include "app/src/editing/field_edit.h"
#include "app/src/geocode/fetch_place.h"
#include "app/src/geocode/geocode_throttle.h"
#include "app/src/geocode/place_cache.h"
#include "app/src/geocode/reverse_geocode.h"
#include "tests/catalog_fixture.h"
#include "tests/https_test_server.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using namespace std::chrono_literals;
using testing::error_message;
using testing::HttpsTestServer;
using testing::TempDir;
using testing::TestIdentity;

// 1.0625 is exact in binary, so it is a true half at the third decimal and must go to 1.063. The
// two 48.8566x values share one result, which later tests use to make two photos share a cache
// entry.
TEST(RoundCoordTest, RoundsToThousandthsWithHalvesAwayFromZero) {
  const std::pair<double, double> cases[] = {
      {1.0625, 1.063}, {-1.0625, -1.063}, {48.85661, 48.857}, {48.85664, 48.857},
      {2.35, 2.35},    {-0.0004, 0.0},    {179.9996, 180.0},  {12.0, 12.0},
  };
  for (const auto& [value, rounded] : cases) EXPECT_EQ(round_coord(value), rounded) << value;
}

// A clock that only the fake sleep moves forward.
struct FakeTime {
  // Guards every member below while several threads wait on one throttle.
  std::mutex mutex;
  std::chrono::steady_clock::time_point now{};
  std::vector<std::chrono::nanoseconds> sleeps;
  bool interrupt_next = false;

  // Both callbacks capture `this`, so the FakeTime must outlive the throttle and stay where it is.
  GeocodeThrottle throttle() {
    return GeocodeThrottle(
        [this] {
          std::lock_guard<std::mutex> lock(mutex);
          return now;
        },
        [this](std::chrono::nanoseconds d) -> std::chrono::nanoseconds {
          std::lock_guard<std::mutex> lock(mutex);
          sleeps.push_back(d);
          // The sleep callback returns the time still to be slept. Cutting 1100 ms short moves the
          // clock by 550 ms and returns 550 ms, which the throttle has to sleep as well.
          if (interrupt_next) {  // a signal cuts the sleep short halfway
            interrupt_next = false;
            now += d / 2;
            return d - d / 2;
          }
          now += d;
          return 0ns;
        });
  }
  void advance(std::chrono::nanoseconds d) {
    std::lock_guard<std::mutex> lock(mutex);
    now += d;
  }
  std::chrono::steady_clock::time_point read() {
    std::lock_guard<std::mutex> lock(mutex);
    return now;
  }
};

TEST(GeocodeThrottleTest, SpacesReleasesByAtLeast1100Milliseconds) {
  FakeTime time;
  GeocodeThrottle throttle = time.throttle();
  throttle.wait_turn();
  EXPECT_TRUE(time.sleeps.empty()) << "the first request is not delayed";

  // Two together: each leaves a full spacing after the one before, even when a signal
  // interrupts a sleep. Only the throttle's sleeps move this clock, so the two releases are
  // two full spacings after the first request when both are done (a reading taken by a thread
  // after its release could already include the other thread's sleep).
  const auto first = time.read();
  // Only the next sleep is cut short. If the throttle ignored the remainder, the clock would end
  // half a spacing below the expected total.
  time.interrupt_next = true;
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) threads.emplace_back([&] { throttle.wait_turn(); });
  for (auto& t : threads) t.join();
  EXPECT_GE(time.read() - first, 2 * GeocodeThrottle::kSpacing);

  // One 2 s after the previous is not delayed.
  const size_t sleeps_before = time.sleeps.size();
  // 2 s is longer than the spacing, so no further sleep may be recorded.
  time.advance(2s);
  throttle.wait_turn();
  EXPECT_EQ(time.sleeps.size(), sleeps_before);
}

constexpr const char* kParis =
    R"({"display_name":"Paris, France","address":{"city":"Paris","state":"Ile-de-France","country":"France"}})";

// Gives each test a fresh in-memory catalog, an HTTPS server and a throttle on fake time.
class GeocodeTest : public ::testing::Test {
 protected:
  GeocodeTest() : ca_(TestIdentity::make("Phorvex Test CA", true)) {
    site_ = TestIdentity::make("127.0.0.1", false, &ca_);
    ca_file_ = (dir_ / "ca.pem").string();
    ca_.write_pem(ca_file_);
    server_ = std::make_unique<HttpsTestServer>(site_);
    state_ = testing::memory_state();
    state_->db.with([&](Db& db) {
      folder_ = testing::add_folder(db, "/photos");
      set_setting(db, "geocode_base_url", server_->base_url());
      set_setting(db, "geocode_ca_file", ca_file_);
    });
  }

  // The defaults are generous so that a busy machine does not trip them; tests of a stalled server
  // pass shorter ones.
  GeocodeService service(std::chrono::milliseconds head = 30s, std::chrono::milliseconds body = 30s) {
    GeocodeService s;
    s.base_url = server_->base_url();
    s.ca_file = ca_file_;
    s.head_timeout = head;
    s.body_timeout = body;
    return s;
  }

  // Skips the catalog and the cache, so repeated calls for this one position each reach the
  // server.
  std::optional<std::string> fetch(const GeocodeService& s) {
    return fetch_place(48.85661, 2.35, s, throttle_);
  }

  // Either coordinate may be none, which stores a photo with an incomplete position.
  int64_t photo_at(const std::string& name, std::optional<double> lat, std::optional<double> lon) {
    return state_->db.with([&](Db& db) {
      int64_t id = testing::add_photo(db, folder_, "/photos/" + name);
      db.prepare("UPDATE photos SET gps_lat = ?1, gps_lon = ?2 WHERE id = ?3")
          .bind(1, lat).bind(2, lon).bind(3, id).run();
      return id;
    });
  }

  Photo geocode(int64_t id) { return reverse_geocode_photo_inner(*state_, id, throttle_, 30s, 30s); }

  // Joins each row into "lat,lon=place", so one comparison covers the rounded key and the stored
  // text.
  std::vector<std::string> cache_rows() {
    return state_->db.with([](Db& db) {
      Statement stmt = db.prepare(
          "SELECT lat_round || ',' || lon_round || '=' || place FROM geocode_cache ORDER BY 1");
      return query_all(stmt, [](Statement& r) { return r.get_text(0); });
    });
  }

  TempDir dir_;
  TestIdentity ca_;
  TestIdentity site_;
  std::string ca_file_;
  std::unique_ptr<HttpsTestServer> server_;
  std::unique_ptr<CatalogState> state_;
  int64_t folder_ = 0;
  // Declared before throttle_, which is built from it and keeps pointing to it.
  FakeTime time_;
  GeocodeThrottle throttle_ = time_.throttle();
};

// The request carries the exact position while the cache row is keyed by the rounded one, 48.857.
// A looked-up place must not mark the photo as dirty.
TEST_F(GeocodeTest, SendsTheUnroundedPositionAndOurUserAgent) {
  server_->answer(200, kParis);
  int64_t id = photo_at("a.jpg", 48.85661, 2.35);
  Photo photo = geocode(id);
  EXPECT_EQ(photo.place, "Paris, Ile-de-France, France");
  EXPECT_FALSE(photo.dirty);
  ASSERT_EQ(server_->seen().size(), 1u);
  EXPECT_EQ(server_->seen()[0].target,
            "/reverse?format=jsonv2&lat=48.85661&lon=2.35&zoom=14&addressdetails=1");
  EXPECT_EQ(server_->seen()[0].user_agent, "Phorvex/0.1 (desktop photo metadata app)");
  EXPECT_EQ(cache_rows(), std::vector<std::string>{"48.857,2.35=Paris, Ile-de-France, France"});
  // Covers three formatting rules at once: the slash is not doubled, 48.0 is written "48", and a
  // tiny value is written without an exponent.
  EXPECT_EQ(geocode_request_url("https://h/", 48.0, -0.0000001),
            "https://h/reverse?format=jsonv2&lat=48&lon=-0.0000001&zoom=14&addressdetails=1");
}

TEST_F(GeocodeTest, OneSpotIsLookedUpOnce) {
  server_->answer(200, kParis);
  int64_t first = photo_at("a.jpg", 48.85661, 2.35);
  int64_t second = photo_at("b.jpg", 48.85664, 2.35);
  EXPECT_EQ(geocode(first).place, "Paris, Ile-de-France, France");
  // The changed answer would show up in the second photo if the server were asked again.
  server_->answer(200, R"({"display_name":"Elsewhere"})");
  EXPECT_EQ(geocode(second).place, "Paris, Ile-de-France, France");
  EXPECT_EQ(server_->seen().size(), 1u);
  // The fake clock has not moved, so a second turn at the throttle would have recorded a sleep. A
  // cache hit takes no turn.
  EXPECT_TRUE(time_.sleeps.empty());
}

TEST_F(GeocodeTest, ComposesThePlaceFromTheAnswer) {
  struct Case {
    const char* body;
    std::optional<std::string> place;
  };
  // The rows pin down the odd cases: a non-text city is passed over for the town, an empty village
  // still counts and leaves ", X", spaces are kept, and an "error" wins over a display name.
  const Case cases[] = {
      {R"({"address":{"town":"Honfleur","country":"France"}})", "Honfleur, France"},
      {R"({"address":{"state_district":"Lapland"}})", "Lapland"},
      {R"({"address":{},"display_name":"Somewhere at sea"})", "Somewhere at sea"},
      {R"({"address":{"city":7,"town":"Givet"}})", "Givet"},
      {R"({"address":{"village":"","country":"X"}})", ", X"},
      {R"({"address":{"hamlet":" Le Bourg ","state":"Bretagne"}})", " Le Bourg , Bretagne"},
      {R"({"error":"Unable to geocode","display_name":"ignored"})", std::nullopt},
      {R"({"error":null})", std::nullopt},
      {R"({"display_name":5})", std::nullopt},
      {R"([1,2])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    server_->answer(200, c.body);
    EXPECT_EQ(fetch(service()), c.place);
  }
  // Deep nesting within the size limit is read without exhausting the stack.
  server_->answer(200, std::string(500000, '[') + std::string(500000, ']'));
  EXPECT_EQ(fetch(service()), std::nullopt);
}

// Each row makes the server fail in its own way and expects the prefix for that stage: no head, a
// bad status, or an unusable body.
TEST_F(GeocodeTest, FailuresCarryTheirKindAndReason) {
  struct Case {
    const char* what;
    std::function<void(HttpsTestServer&)> serve;
    std::string message;  // exact, or a prefix when it ends in "…"
    // Short only where the server stalls: an answer that comes must not be cut off on a busy machine.
    std::chrono::milliseconds head = 30s, body = 30s;
  };
  // Between brackets these spaces are still valid JSON, so only the size limit can reject the 3
  // MiB answer.
  const std::string big(3 * 1024 * 1024, ' ');
  const Case cases[] = {
      {"429", [](HttpsTestServer& s) { s.answer(429, "{}"); },
       "reverse geocoding failed: HTTP 429 Too Many Requests"},
      {"unknown status", [](HttpsTestServer& s) { s.answer(599, "{}"); },
       "reverse geocoding failed: HTTP 599 <unknown status code>"},
      {"a redirect is not followed", [](HttpsTestServer& s) {
         s.on_request([](const httplib::Request&, httplib::Response& res) {
           // If the redirect were followed, the message would be a connection failure instead of
           // the 302.
           res.set_redirect("https://127.0.0.1:1/elsewhere");
         });
       }, "reverse geocoding failed: HTTP 302 Found"},
      {"bad JSON", [](HttpsTestServer& s) { s.answer(200, "{\"address\":"); },
       "failed to parse geocoding response: …"},
      {"oversize body", [&](HttpsTestServer& s) { s.answer(200, "[" + big + "]"); },
       "failed to parse geocoding response: the answer is larger than 2 MiB"},
      {"stalled head", [](HttpsTestServer& s) {
         s.on_request([&s](const httplib::Request&, httplib::Response& res) {
           s.hold();
           res.set_content("{}", "application/json");
         });
       }, "reverse geocoding request failed: no answer within 3000 ms", 3000ms},
      {"stalled body", [](HttpsTestServer& s) {
         s.on_request([&s](const httplib::Request&, httplib::Response& res) {
           res.set_chunked_content_provider("application/json", [&s](size_t offset, httplib::DataSink& sink) {
             // The first 11 bytes are sent at once so that the head arrives and the body's clock
             // starts; the next call then stalls.
             if (offset == 0) {
               sink.write("{\"address\":", 11);
               return true;
             }
             s.hold();
             sink.done();
             return true;
           });
         });
       }, "failed to parse geocoding response: the answer's body took longer than 3000 ms", 30s, 3000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.serve(*server_);
    std::string got = error_message([&] { fetch(service(c.head, c.body)); });
    // "…" takes three bytes in UTF-8, hence the 3. Such rows compare only the prefix, because the
    // rest is the JSON library's wording, but some reason must follow it.
    if (c.message.size() >= 3 && c.message.compare(c.message.size() - 3, 3, "…") == 0) {
      EXPECT_EQ(got.rfind(c.message.substr(0, c.message.size() - 3), 0), 0u) << got;
      EXPECT_GT(got.size(), c.message.size() - 3);
    } else {
      EXPECT_EQ(got, c.message);
    }
  }
}

TEST_F(GeocodeTest, RefusesUntrustedCertificatesAndPlainHttp) {
  // The stranger's certificate names the right host and differs only in its issuer, so the failure
  // comes from the trust check and not from the name.
  TestIdentity other_ca = TestIdentity::make("Another CA", true);
  TestIdentity stranger = TestIdentity::make("127.0.0.1", false, &other_ca);
  HttpsTestServer untrusted(stranger);
  untrusted.answer(200, kParis);
  GeocodeService s = service();
  s.base_url = untrusted.base_url();
  std::string got = error_message([&] { fetch(s); });
  // Only the beginning is compared, as the rest of the text comes from the TLS library.
  EXPECT_EQ(got.rfind("reverse geocoding request failed: SSL certificate problem", 0), 0u) << got;

  server_->answer(200, kParis);
  int64_t id = photo_at("a.jpg", 48.85661, 2.35);
  state_->db.with([&](Db& db) {
    // Uses the working server's own port, so the empty request list below shows that the scheme
    // was refused before anything was sent.
    set_setting(db, "geocode_base_url", "http://127.0.0.1:" + std::to_string(server_->port()));
  });
  EXPECT_EQ(error_message([&] { geocode(id); }),
            "reverse geocoding request failed: the geocoding address must use https");
  EXPECT_TRUE(server_->seen().empty());
  EXPECT_TRUE(cache_rows().empty());
}

// Half a position counts as none, and an unknown id has its own message. Both must fail without a
// request.
TEST_F(GeocodeTest, NoPositionNoRequest) {
  server_->answer(200, kParis);
  int64_t only_lat = photo_at("a.jpg", 48.85661, std::nullopt);
  EXPECT_EQ(error_message([&] { geocode(only_lat); }), kNoGpsToGeocodeMessage);
  EXPECT_EQ(error_message([&] { geocode(9999); }), kPhotoNotFoundMessage);
  EXPECT_TRUE(server_->seen().empty());
}

// A failure leaves both the cache and the photo untouched, so the second geocode() call asks the
// server again and gets the new answer.
TEST_F(GeocodeTest, AFailedLookupWritesNothing) {
  server_->answer(429, "{}");
  int64_t id = photo_at("a.jpg", 48.85661, 2.35);
  EXPECT_EQ(error_message([&] { geocode(id); }), "reverse geocoding failed: HTTP 429 Too Many Requests");
  EXPECT_TRUE(cache_rows().empty());
  EXPECT_EQ(state_->db.with([&](Db& db) { return load_photo(db, id).place; }), std::nullopt);

  // An "error" answer is a place of its own: the empty text, cached and stored.
  server_->answer(200, R"({"error":"Unable to geocode"})");
  // The empty text differs from none: it records that the spot was looked up and has no name,
  // while the failed lookup above left none.
  EXPECT_EQ(geocode(id).place, "");
  EXPECT_EQ(cache_rows(), std::vector<std::string>{"48.857,2.35="});
}

// The catalog stays usable while the answer is held; a position edited meanwhile keeps the photo
// from taking the old spot's name (the cache still learns it).
TEST_F(GeocodeTest, CatalogStaysFreeDuringTheLookup) {
  // The handler blocks until release(), which holds the lookup open while the test edits the
  // photo.
  server_->on_request([this](const httplib::Request&, httplib::Response& res) {
    server_->hold();
    res.set_content(kParis, "application/json");
  });
  int64_t id = photo_at("a.jpg", 48.85661, 2.35);
  // launch::async is required: a deferred task would only start at get(), and the wait below would
  // never see a request.
  auto lookup = std::async(std::launch::async, [&] { return geocode(id); });
  // Makes sure the old position has already been sent before the edit changes it.
  ASSERT_TRUE(server_->wait_for_requests(1));

  // Would block here if the lookup kept the catalog locked while waiting for its answer.
  Photo edited = edit_photo_field_inner(*state_, id, "gpsLat", "40.7");
  EXPECT_EQ(edited.gps_lat, 40.7);
  server_->release();

  Photo answered = lookup.get();
  EXPECT_EQ(answered.gps_lat, 40.7);
  EXPECT_EQ(answered.place, std::nullopt);
  // The row is keyed by the position that was asked about, 48.857, and not by the edited 40.7.
  EXPECT_EQ(cache_rows(), std::vector<std::string>{"48.857,2.35=Paris, Ile-de-France, France"});
}

}  // namespace
}  // namespace phorvex
