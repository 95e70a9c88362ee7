// The application's compiled-in identity: product name, version and identifier.
// Compile-time constants; safe from any thread.
#pragma once

namespace phorvex {

inline constexpr const char* kProductName = "Phorvex";
inline constexpr const char* kAppVersion = "0.1.32";
inline constexpr const char* kAppIdentifier = "com.kestrane.app";

}  // namespace phorvex
