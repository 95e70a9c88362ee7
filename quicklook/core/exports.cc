/*
 * Turns C calls into inspection text, JPEG preview bytes and an ExifTool self-test, and hands the
 * results out in malloc'd memory that the two free functions release. The entry points that do
 * this work first install the in-process runner, and those given a path then check that it is
 * valid UTF-8. qvn_ql_init also records the script path, so it belongs before the others.
 * Exceptions become an error text, false or null.
 */
#include "quicklook/core/exports.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/thumbnails/preview.h"
#include "quicklook/core/inspect.h"
#include "quicklook/core/perl.h"

namespace phorvex::quicklook {

namespace {

// The C string as text when it is present and valid UTF-8.
std::optional<std::string> utf8_argument(const char* text) {
  // A std::string can't be built from a null pointer, so this test has to come first.
  if (!text) return std::nullopt;
  std::string value(text);
  if (!is_valid_utf8(value)) return std::nullopt;
  return value;
}

// Output bytes as lossy text, trimmed and quoted with escapes for quotes, backslashes and
// control characters.
std::string quoted_output(std::string_view bytes) {
  std::string text(trim_white_space(lossy_utf8(bytes)));
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char escape[16];
          std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// The plug-in runs ExifTool inside its host only: with the runner installed, a command that has no
// script is refused instead of being started as a process. Every entry point installs it first.
void run_exiftool_in_process_only() { EXIFTOOL_RUNNER.set(&run_exiftool); }

std::string selftest_text() {
  ExifToolCommand cmd = exiftool_command_inner();
  cmd.arg("-ver");
  ProcessOutput out;
  try {
    out = cmd.output();
  } catch (const std::exception& e) {
    return std::string("failed: ") + e.what();
  }
  // A run without a signal shows its exit code, such as Some(0); one ended by a signal has no code
  // to show and gives None.
  std::string status = out.signal == 0 ? "Some(" + std::to_string(out.exit_code) + ")" : "None";
  return "status=" + status + " out=" + quoted_output(out.stdout_bytes) +
         " err=" + quoted_output(out.stderr_bytes);
}

}  // namespace

char* into_c_string(std::string text) {
  // A zero byte inside the text would end the C string early for its reader, so such bytes are
  // dropped.
  std::erase(text, '\0');
  char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
  if (!buffer) return nullptr;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return buffer;
}

}  // namespace phorvex::quicklook

using namespace phorvex;
using namespace phorvex::quicklook;

extern "C" bool qvn_ql_init(const char* script_path) {
  try {
    run_exiftool_in_process_only();
    std::optional<std::string> path = utf8_argument(script_path);
    std::error_code ec;
    // With the error code argument, a path that can't be examined counts as no regular file
    // instead of throwing.
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return false;
    BUNDLED_EXIFTOOL_PATH.set(std::move(*path));
    // False can therefore also be returned after the path has been stored, when LOADED_PERL holds
    // no value.
    return LOADED_PERL.get().has_value();
  } catch (...) {
    return false;
  }
}

extern "C" char* qvn_ql_inspect(const char* path) {
  try {
    // The inner try turns a failure into an error envelope; the outer one covers a failure while
    // that envelope is being built, and then the caller gets null.
    try {
      run_exiftool_in_process_only();
      std::optional<std::string> file = utf8_argument(path);
      if (!file) return into_c_string(error_envelope("No file"));
      return into_c_string(inspect_envelope(*file));
    } catch (...) {
      return into_c_string(error_envelope("The file couldn't be read"));
    }
  } catch (...) {
    return nullptr;
  }
}

extern "C" uint8_t* qvn_ql_preview(const char* path, int64_t orientation, size_t* length) {
  try {
    run_exiftool_in_process_only();
    std::optional<std::string> file = utf8_argument(path);
    if (!file) return nullptr;
    std::string jpeg = make_preview(*file, orientation);
    // An empty JPEG gives null, so a buffer handed out is never of zero length. On each null
    // return *length is left as it was.
    if (!length || jpeg.empty()) return nullptr;
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(jpeg.size()));
    if (!buffer) return nullptr;
    std::memcpy(buffer, jpeg.data(), jpeg.size());
    *length = jpeg.size();
    return buffer;
  } catch (...) {
    return nullptr;
  }
}

extern "C" char* qvn_ql_selftest(void) {
  try {
    try {
      run_exiftool_in_process_only();
      return into_c_string(selftest_text());
    } catch (const std::exception& e) {
      return into_c_string(std::string("failed: ") + e.what());
    }
  } catch (...) {
    return nullptr;
  }
}

extern "C" void qvn_ql_free_string(char* text) { std::free(text); }

extern "C" void qvn_ql_free_bytes(uint8_t* bytes, size_t length) {
  // The length must be the one qvn_ql_preview reported: with 0 nothing is freed.
  if (bytes && length != 0) std::free(bytes);
}
