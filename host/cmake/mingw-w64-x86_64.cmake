# Cross-builds the host for 64-bit Windows with Debian's MinGW-w64 (the
# POSIX thread model, which std::thread and std::mutex need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(YAZVIL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${YAZVIL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${YAZVIL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${YAZVIL_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${YAZVIL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The compiler's own runtime goes into the program, so it starts from any
# folder with nothing beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests run under Wine on this system.
find_program(YAZVIL_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(YAZVIL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${YAZVIL_WINE})
endif()
