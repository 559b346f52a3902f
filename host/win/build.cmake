# The Windows build, cross-built with MinGW-w64 (cmake/mingw-w64-x86_64.cmake)
# and tested under Wine. Included from CMakeLists.txt after the settings.
#
# Debian has no MinGW builds of libcurl, libzip, Brotli or libsodium, so the
# parts of the core that stand on them (addresses, HTTP, signatures, archives,
# the compressed bundle) and the services above them are not built here; the
# core's own rules and the Windows platform sources are.

# The JSON library is header-only: its headers alone, without the rest of
# the build system's include folder (whose C headers are not Windows').
set(json_include "${CMAKE_CURRENT_BINARY_DIR}/json-include")
file(MAKE_DIRECTORY "${json_include}")
file(CREATE_LINK /usr/include/nlohmann "${json_include}/nlohmann" SYMBOLIC)
add_library(yazvil_json INTERFACE)
target_include_directories(yazvil_json SYSTEM INTERFACE "${json_include}")

# Windows 10 and later (the web view's runtime needs no older one).
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

add_library(yazvil_core STATIC
  core/src/arguments.cpp
  core/src/bridge.cpp
  core/src/command_line.cpp
  core/src/platform_paths.cpp
  core/src/platform_paths-windows.cpp
  core/src/responder.cpp
  core/src/rfc3339.cpp
  core/src/semver.cpp
  core/src/update_platform.cpp
  core/src/update_platform-windows.cpp
  core/src/win_text-windows.cpp
  core/src/workers.cpp
  "${CMAKE_CURRENT_BINARY_DIR}/build_config.cpp")
target_include_directories(yazvil_core PUBLIC core/include "${GENERATED_DIR}")
target_link_libraries(yazvil_core PUBLIC yazvil_json)

if(YAZVIL_TESTS)
  # Debian ships GoogleTest as source; it is built here for Windows.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_CURRENT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  enable_testing()
  add_executable(yazvil_tests
    tests/bridge_test.cpp
    tests/command_line_test.cpp
    tests/identity_test.cpp
    tests/platform_paths_test.cpp
    tests/platform_paths_windows_test.cpp
    tests/responder_test.cpp
    tests/rfc3339_test.cpp
    tests/semver_test.cpp
    tests/update_platform_test.cpp
    tests/workers_test.cpp)
  # The checkout's paths, in one source as in the Linux test build.
  add_library(yazvil_test_paths STATIC tests/test_paths.cpp)
  target_compile_definitions(yazvil_test_paths PRIVATE YAZVIL_UI_DIR="${CMAKE_CURRENT_SOURCE_DIR}/../ui"
                             YAZVIL_TEST_SERVER="${CMAKE_CURRENT_SOURCE_DIR}/tests/https_server.mjs"
                             YAZVIL_PACKAGE_JSON="${CMAKE_CURRENT_SOURCE_DIR}/../package.json")
  target_link_libraries(yazvil_tests PRIVATE yazvil_test_paths yazvil_core gtest_main)
  # One test: each start under Wine costs seconds, so the whole suite runs
  # in one process (tests/windows/ reads its report case by case).
  add_test(NAME windows.core COMMAND yazvil_tests)
endif()

# The platform layer: window, one copy per profile, the platform hooks and
# the runtime check, on the Win32 API alone.
add_library(yazvil_win STATIC win/app.cpp win/host_window.cpp win/runtime_check.cpp win/single_instance.cpp
            win/win_platform.cpp)
target_include_directories(yazvil_win PUBLIC win)
target_link_libraries(yazvil_win PUBLIC yazvil_core user32 shell32 advapi32 gdi32)

# The web view needs the runtime's SDK, which this system cannot get, so the
# program is built with the layer under it alone (win/webview_absent.cpp):
# it checks for the runtime and says what is missing.
add_executable(yazvil WIN32 win/main.cpp win/webview_absent.cpp)
target_link_libraries(yazvil PRIVATE yazvil_win)

if(YAZVIL_TESTS)
  # The window layer with an empty window in place of the web view, and a
  # stand-in setup program, for tests/windows/ under Wine.
  add_executable(yazvil-shell WIN32 win/test_shell.cpp)
  target_link_libraries(yazvil-shell PRIVATE yazvil_win)
  add_executable(fake-setup win/fake_setup.cpp)
  target_link_options(fake-setup PRIVATE -municode)
  target_link_libraries(fake-setup PRIVATE yazvil_core)
  target_sources(yazvil_tests PRIVATE tests/windows_layer_test.cpp)
  target_link_libraries(yazvil_tests PRIVATE yazvil_win)
endif()
