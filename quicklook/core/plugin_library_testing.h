// The built preview plug-in library loaded the way a host loads it (dlopen, the C interface by
// dlsym), for the plug-in's own tests and benchmarks. Header-only.
#pragma once

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace phorvex::testing {

class PluginLibrary {
 public:
  explicit PluginLibrary(const std::filesystem::path& file) {
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(std::string("could not load the plug-in: ") + ::dlerror());
    resolve("qvn_ql_init", init);
    resolve("qvn_ql_inspect", inspect);
    resolve("qvn_ql_preview", preview);
    resolve("qvn_ql_selftest", selftest);
    resolve("qvn_ql_free_string", free_string);
    resolve("qvn_ql_free_bytes", free_bytes);
  }
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // The library built beside the tests, loaded once per process (like a host, never unloaded).
  static PluginLibrary& built() {
    static PluginLibrary library(PHORVEX_QUICKLOOK_LIBRARY);
    return library;
  }
  // The ExifTool copy in the plug-in folder.
  static std::filesystem::path script() {
    return std::filesystem::path(PHORVEX_QUICKLOOK_LIBRARY).parent_path() / "resources" / "exiftool" / "exiftool";
  }

  void* symbol(const char* name) const { return ::dlsym(handle_, name); }

  // A returned string as text, released through the plug-in; none for null.
  std::optional<std::string> take(char* text) const {
    if (!text) return std::nullopt;
    std::string value(text);
    free_string(text);
    return value;
  }
  std::string inspect_text(const char* path) const { return take(inspect(path)).value_or("(null)"); }
  // The preview's bytes, released through the plug-in; none for null.
  std::optional<std::string> preview_bytes(const char* path, int64_t orientation) const {
    size_t length = 0;
    uint8_t* bytes = preview(path, orientation, &length);
    if (!bytes) return std::nullopt;
    std::string value(reinterpret_cast<const char*>(bytes), length);
    free_bytes(bytes, length);
    return value;
  }

  bool (*init)(const char*) = nullptr;
  char* (*inspect)(const char*) = nullptr;
  uint8_t* (*preview)(const char*, int64_t, size_t*) = nullptr;
  char* (*selftest)() = nullptr;
  void (*free_string)(char*) = nullptr;
  void (*free_bytes)(uint8_t*, size_t) = nullptr;

 private:
  template <typename F>
  void resolve(const char* name, F& slot) {
    void* address = ::dlsym(handle_, name);
    if (!address) throw std::runtime_error(std::string("the plug-in lacks ") + name);
    slot = reinterpret_cast<F>(address);
  }

  void* handle_ = nullptr;
};

}  // namespace phorvex::testing
