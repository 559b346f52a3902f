// Files of the checkout the tests read. They are defined in test_paths.cpp,
// the one test source built with the checkout's absolute path, so every
// other test object is the same in every checkout and a fresh clone gets it
// from the compiler cache.
#pragma once

namespace yazvil::test {
extern const char* const kUiDir;       // the UI bundle folder
extern const char* const kTestServer;  // tests/https_server.mjs
extern const char* const kPackageJson; // the npm package's package.json
}  // namespace yazvil::test
