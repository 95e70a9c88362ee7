// The application's compiled-in identity: product name, version and identifier.
#pragma once

namespace phorvex {

inline constexpr const char* kProductName = "Phorvex";
inline constexpr const char* kAppVersion = "0.1.32";
inline constexpr const char* kAppIdentifier = "com.kestrane.app";

}  // namespace phorvex
