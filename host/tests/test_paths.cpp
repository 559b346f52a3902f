/*
 * Turns three path macros set by the build into linkable constants.
 */
#include "test_paths.h"

namespace yazvil::test {
const char* const kUiDir = YAZVIL_UI_DIR;
const char* const kTestServer = YAZVIL_TEST_SERVER;
const char* const kPackageJson = YAZVIL_PACKAGE_JSON;
}  // namespace yazvil::test
