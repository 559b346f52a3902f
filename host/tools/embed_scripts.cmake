# Build step: writes the page scripts (host/page/*.js) into a C++ header as
# string constants, so the executable carries them and the JS tests read
# the very same files.
# Usage: cmake -DOUTPUT=<header> -DSCRIPTS=<name>=<file>,... -P embed_scripts.cmake
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" scripts "${SCRIPTS}")
set(delimiter "yvjs")
set(body "// Generated from host/page/ by tools/embed_scripts.cmake; do not edit.\n")
string(APPEND body "#pragma once\n\n#include <string_view>\n\nnamespace yazvil::page {\n")
foreach(entry IN LISTS scripts)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR start "${eq} + 1")
  string(SUBSTRING "${entry}" ${start} -1 file)
  file(READ "${file}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the raw-string delimiter )${delimiter}\"")
  endif()
  string(APPEND body "\ninline constexpr std::string_view ${name} = R\"${delimiter}(${text})${delimiter}\";\n")
endforeach()
string(APPEND body "\n}  // namespace yazvil::page\n")
file(WRITE "${OUTPUT}" "${body}")
