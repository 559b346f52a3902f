// The application's fixed identity and window configuration. The version
// comes from the build (yazvil/build_config.h), so it is written only once.
#pragma once

#include <string>
#include <string_view>

#include "yazvil/build_config.h"

namespace yazvil::app {

inline constexpr std::string_view kProductName = "Yazvil";
inline constexpr std::string_view kCompany = "yazvil";
using build::kVersion;

// What the host's own requests (update checks, the page's fetches) name
// themselves as.
inline std::string userAgent() { return std::string(kProductName) + "/" + std::string(kVersion); }

// Keys the learner's profile folder and desktop integration; never change it,
// or installed copies lose their data.
inline constexpr std::string_view kAppId = "com.inkvale.yazvil";

// The private origin the bundle is served from. The web view keeps storage per
// origin, so these must stay the same in every version.
inline constexpr std::string_view kScheme = "yazvil";
inline constexpr std::string_view kOriginHost = "app";
inline constexpr std::string_view kStartUrl = "yazvil://app/";

inline constexpr std::string_view kWindowLabel = "main";
inline constexpr std::string_view kWindowTitle = "\u064a\u0627\u0632\u06cb\u0649\u0644 \u2014 Inkvale";
inline constexpr int kWindowWidth = 1100;
inline constexpr int kWindowHeight = 760;
inline constexpr int kMinWidth = 720;
inline constexpr int kMinHeight = 560;

}  // namespace yazvil::app
