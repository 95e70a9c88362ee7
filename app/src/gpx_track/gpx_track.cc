/*
 * Streams a GPX file through Expat in blocks and turns its timed track points into a list sorted
 * by time. load_gpx_track opens the file and feeds the parser, whose callbacks drive a
 * TrackReader. The reader keeps a stack with one level per open element, so a point or time counts
 * only at its proper place in the tree. Its first failure stops the parser, and the loader turns
 * that into an Error with the position in the file.
 */
#include "app/src/gpx_track/gpx_track.h"

#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "app/platform/regular_file.h"
#include "app/platform/user_messages.h"
#include "app/src/core/error.h"
#include "app/src/core/number_text.h"
#include "app/src/gpx_track/iso_time.h"

namespace phorvex {
namespace {

constexpr size_t kReadSize = 8 * 1024;
// Expat joins a namespaced name as "{uri}\n{local}".
constexpr char kNamespaceSeparator = '\n';

// Where the walker stands: only these elements matter, everything else is skipped whole.
enum class Level { kDocument, kGpx, kTrack, kSegment, kPoint, kTime, kOther };

bool is_gpx_namespace(std::string_view uri) {
  return uri == "http://www.topografix.com/GPX/1/1" || uri == "http://www.topografix.com/GPX/1/0";
}

// The local name of an element in the GPX namespace or in none; empty for other namespaces.
std::string_view gpx_local_name(const XML_Char* name) {
  std::string_view full(name);
  // Searches from the right because the local name follows the last separator; a name without a
  // separator has no namespace and is taken as it stands.
  size_t split = full.rfind(kNamespaceSeparator);
  if (split == std::string_view::npos) return full;
  if (!is_gpx_namespace(full.substr(0, split))) return {};
  return full.substr(split + 1);
}

// Expat passes names and values in turn, ended by a null pointer, hence the step of two.
// Attributes without a prefix carry no namespace, so plain names match.
const XML_Char* attribute(const XML_Char** attributes, std::string_view name) {
  for (size_t i = 0; attributes[i]; i += 2) {
    if (name == attributes[i]) return attributes[i + 1];
  }
  return nullptr;
}

std::string_view trim_xml_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(kSpace);
  return text.substr(begin, end - begin + 1);
}

// Builds points from parser events: start_point stores the coordinates, the end of a time element
// stores the time, and the end of the point joins them. The parser holds a raw pointer to this
// object, so it must stay at the same address while parsing runs.
class TrackReader {
 public:
  explicit TrackReader(XML_Parser parser) : parser_(parser) {
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &TrackReader::on_start, &TrackReader::on_end);
    XML_SetCharacterDataHandler(parser, &TrackReader::on_text);
    XML_SetStartDoctypeDeclHandler(parser, &TrackReader::on_doctype);
  }

  std::vector<TrackPoint>& points() { return points_; }
  // Why the reader stopped the parser, when it did.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  static void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    static_cast<TrackReader*>(data)->start(name, attributes);
  }
  static void on_end(void* data, const XML_Char*) { static_cast<TrackReader*>(data)->end(); }
  static void on_text(void* data, const XML_Char* text, int length) {
    auto* reader = static_cast<TrackReader*>(data);
    // Expat may deliver one text in several pieces, for instance when it crosses a read boundary,
    // so pieces are appended and parsed only at the closing tag.
    if (reader->levels_.back() == Level::kTime) reader->time_text_.append(text, length);
  }
  static void on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<TrackReader*>(data)->fail("document type declarations are not allowed");
  }

  void start(const XML_Char* name, const XML_Char** attributes) {
    Level parent = levels_.back();
    Level next = Level::kOther;
    // Below a skipped element the name stays empty and matches nothing, so the whole subtree stays
    // kOther. A time inside extensions therefore never reaches the point around it.
    std::string_view local = parent == Level::kOther ? std::string_view() : gpx_local_name(name);
    switch (parent) {
      case Level::kDocument:
        if (local != "gpx") {
          fail("the root element is not gpx");
        } else {
          check_version(attribute(attributes, "version"));
          next = Level::kGpx;
        }
        break;
      case Level::kGpx:
        if (local == "trk") next = Level::kTrack;
        break;
      case Level::kTrack:
        if (local == "trkseg") next = Level::kSegment;
        break;
      case Level::kSegment:
        if (local == "trkpt") {
          start_point(attributes);
          next = Level::kPoint;
        }
        break;
      case Level::kPoint:
        if (local == "time") {
          time_text_.clear();
          next = Level::kTime;
        }
        break;
      case Level::kTime:
      case Level::kOther:
        break;
    }
    // Pushed even after a failure, because Expat can still report the end of an empty element
    // after being stopped, and end() pops one level for each start.
    levels_.push_back(next);
  }

  void end() {
    Level closing = levels_.back();
    levels_.pop_back();
    if (closing == Level::kTime) {
      std::string_view text = trim_xml_space(time_text_);
      // An empty time element is an error, while a point with no time element is just left out
      // below. If a point has two, the later one replaces the earlier.
      point_time_ = parse_iso8601_seconds(text);
      if (!point_time_) fail("time \"" + std::string(text) + "\" is not an ISO 8601 date-time");
    } else if (closing == Level::kPoint && point_time_) {
      points_.push_back(TrackPoint{*point_time_, point_lat_, point_lon_});
    }
  }

  void check_version(const XML_Char* version) {
    if (!version) return fail("the gpx element has no version");
    std::string_view v(version);
    if (v != "1.0" && v != "1.1") fail("unsupported GPX version \"" + std::string(v) + "\"");
  }

  void start_point(const XML_Char** attributes) {
    // Cleared before any check, so a point without a time can't take over the time of the point
    // before it.
    point_time_.reset();
    std::optional<double> lat = coordinate(attributes, "lat");
    std::optional<double> lon = coordinate(attributes, "lon");
    if (!lat || !lon) return;
    if (!(*lat >= -90 && *lat <= 90)) {
      return fail("latitude " + plain_number_text(*lat) + " is outside -90 to 90");
    }
    // Half-open, unlike latitude: -180 and 180 are the same meridian, and only -180 is accepted.
    if (!(*lon >= -180 && *lon < 180)) {
      return fail("longitude " + plain_number_text(*lon) + " is outside -180 to 180");
    }
    point_lat_ = *lat;
    point_lon_ = *lon;
  }

  std::optional<double> coordinate(const XML_Char** attributes, std::string_view name) {
    const XML_Char* raw = attribute(attributes, name);
    if (!raw) {
      fail("a track point has no " + std::string(name));
      return std::nullopt;
    }
    std::string_view text = trim_xml_space(raw);
    std::optional<double> value = parse_double(text);
    // Infinity and NaN are refused here too, so the range checks only see finite values.
    if (!value || !std::isfinite(*value)) {
      fail(std::string(name) + " \"" + std::string(text) + "\" is not a number");
      return std::nullopt;
    }
    return value;
  }

  // Records the first problem with its position and stops the parser for good. Later calls change
  // nothing, so the message names the original cause. Expat counts columns from 0, hence the + 1.
  void fail(const std::string& what) {
    if (failure_) return;
    failure_ = what + " at line " + std::to_string(XML_GetCurrentLineNumber(parser_)) +
               ", column " + std::to_string(XML_GetCurrentColumnNumber(parser_) + 1);
    XML_StopParser(parser_, XML_FALSE);
  }

  XML_Parser parser_;
  // The kDocument entry at the bottom is never popped, as starts and ends balance, so back() is
  // valid in every callback.
  std::vector<Level> levels_{Level::kDocument};
  std::vector<TrackPoint> points_;
  std::string time_text_;
  std::optional<int64_t> point_time_;
  double point_lat_ = 0;
  double point_lon_ = 0;
  std::optional<std::string> failure_;
};

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::vector<TrackPoint> load_gpx_track(const std::string& path) {
  // A FIFO or a device in the track's place is refused at once instead of being waited on.
  if (std::optional<std::string> kind = special_file_kind(path)) {
    throw Error("couldn't open " + echoed(path) + ": it is " + *kind + ", not a track");
  }
  FileDescriptor file;
  try {
    file = open_regular_file(path, Links::kFollow);
  } catch (const Error& e) {
    throw Error("couldn't open " + path + ": " + e.what());
  }
  const int fd = file.get();

  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(
      XML_ParserCreateNS(nullptr, kNamespaceSeparator));
  if (!parser) throw Error("couldn't parse " + path + ": out of memory");
  // Entities from outside the document are never fetched; a DTD stops the reader.
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  TrackReader reader(parser.get());

  auto parse_failure = [&]() -> std::string {
    // The reader's own reason comes first, since for a stopped parser Expat would only say that
    // parsing was aborted.
    if (reader.failure()) return *reader.failure();
    XML_Parser p = parser.get();
    return std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " +
           std::to_string(XML_GetCurrentLineNumber(p)) + ", column " +
           std::to_string(XML_GetCurrentColumnNumber(p) + 1);
  };

  for (;;) {
    // XML_ParseBuffer consumes the buffer handed out here, so a new one is requested for each
    // round.
    void* buffer = XML_GetBuffer(parser.get(), kReadSize);
    if (!buffer) throw Error("couldn't parse " + path + ": out of memory");
    ssize_t got;
    // A read interrupted by a signal before any data arrived is simply repeated.
    do {
      got = ::read(fd, buffer, kReadSize);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw Error("couldn't read " + path + ": " + system_error_message(errno, path));
    // End of file is still passed on as an empty final block. Only then does Expat report elements
    // left open or a document with no element at all.
    bool last = got == 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(got), last) != XML_STATUS_OK ||
        reader.failure()) {
      throw Error("couldn't parse " + path + ": " + parse_failure());
    }
    if (last) break;
  }

  std::vector<TrackPoint> points = std::move(reader.points());
  // Segments and tracks may overlap or be stored backwards, so order in the file is not enough.
  // The stable sort keeps document order for equal times.
  std::stable_sort(points.begin(), points.end(),
                   [](const TrackPoint& a, const TrackPoint& b) { return a.time < b.time; });
  return points;
}

}  // namespace phorvex
