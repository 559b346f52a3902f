// The build's identity and settings. Their values live in one generated
// source (build_config.cpp, from host/core/build_config.cpp.in with the values
// set in host/CMakeLists.txt), so builds that differ only in their settings,
// such as the program, its test build and a release, compile every other
// object alike and can share them. Nothing reads these from the environment
// or the command line: a build cannot be pointed elsewhere at run time.
#pragma once

#include <string_view>

namespace yazvil::build {

extern const std::string_view kVersion;

// The one host (with its port, if any) the HTTP service may reach over
// HTTPS; empty: none.
extern const std::string_view kFeedbackHost;

// Where the update service finds its manifest, and the key that signs the
// packages (base64 of the minisign public-key file); empty: no updates.
extern const std::string_view kUpdateEndpoint;
extern const std::string_view kUpdatePublicKey;
// Whether the installer is asked to start the new version when done.
extern const bool kUpdateRestart;

// Test builds only: the CA bundle trusted instead of the system's.
extern const std::string_view kTlsCaFile;

}  // namespace yazvil::build
