// Whether the web view's runtime is installed, and what the learner is told
// when it is not. The runtime registers its version under EdgeUpdate's
// client key of its product id, per machine or per user; a missing key, an
// empty version or 0.0.0.0 (left by an uninstall) means none.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace yazvil::win {

inline constexpr wchar_t kRuntimeClientKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr wchar_t kRuntimeClientKey32[] =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// True for a `pv` value that names an installed runtime.
bool isInstalledVersion(const std::wstring& pv);
// The installed runtime's version from the registry, or nullopt.
std::optional<std::wstring> installedRuntimeVersion();

struct Message {
  std::wstring title;
  std::wstring text;
  bool rightToLeft = false;
};

// The missing-runtime message in the language of `uiLanguage` (a LANGID)
// when it is Uyghur, Arabic or Turkish, else in English.
Message missingRuntimeMessage(LANGID uiLanguage);

// Shows `message` in a message box (read right to left when the language
// is) and writes it to standard error; returns when the learner dismissed it.
void showFatal(const Message& message);

}  // namespace yazvil::win
