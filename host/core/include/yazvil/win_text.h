// UTF-8 <-> UTF-16 at the edge of the Windows API: the host keeps text as
// UTF-8 everywhere else. Invalid input is replaced, never an error, since
// the callers only pass on what the system or the page gave them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace yazvil {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// A path from UTF-8 text, whatever the system's code page (std::filesystem
// reads a plain std::string in the ANSI code page on Windows).
inline std::filesystem::path pathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string pathToUtf8(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace yazvil
