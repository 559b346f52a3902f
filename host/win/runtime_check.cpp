/*
 * Looks in the registry for a usable runtime version and builds and shows the message for when
 * there is none. The lookup tries three keys in turn and passes over any whose value is missing or
 * does not count as installed. The message is chosen by interface language and carries its reading
 * direction with it, which showFatal turns into message box flags. No state is kept between calls,
 * so each lookup reads the registry afresh.
 */
#include "runtime_check.h"

#include <cstdio>

#include "yazvil/win_text.h"

namespace yazvil::win {
namespace {

// `size` counts bytes, 128 for the 64 characters including the terminator. A longer value makes
// the call fail and is treated like a missing one.
std::optional<std::wstring> readVersion(HKEY root, const wchar_t* key) {
  wchar_t value[64];
  DWORD size = sizeof(value);
  // RRF_RT_REG_SZ: only a string; RRF_ZEROONFAILURE leaves no stale bytes.
  if (RegGetValueW(root, key, L"pv", RRF_RT_REG_SZ | RRF_ZEROONFAILURE, nullptr, value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // RegGetValueW guarantees the terminator for string values, which this constructor relies on.
  std::wstring pv(value);
  if (!isInstalledVersion(pv)) return std::nullopt;
  return pv;
}

// A Latin run inside right-to-left text, kept whole and left to right.
std::wstring ltr(const std::wstring& run) { return L"\u202A" + run + L"\u202C"; }

}  // namespace

bool isInstalledVersion(const std::wstring& pv) {
  if (pv.empty() || pv == L"0.0.0.0") return false;
  for (wchar_t c : pv) {
    if (!(c == L'.' || (c >= L'0' && c <= L'9'))) return false;
  }
  return true;
}

std::optional<std::wstring> installedRuntimeVersion() {
  // Per machine the runtime is a 32-bit product's key; per user it is not
  // redirected.
  for (const auto& [root, key] : {std::pair{HKEY_LOCAL_MACHINE, kRuntimeClientKey32},
                                  std::pair{HKEY_LOCAL_MACHINE, kRuntimeClientKey},
                                  std::pair{HKEY_CURRENT_USER, kRuntimeClientKey}}) {
    if (auto pv = readVersion(root, key)) return pv;
  }
  return std::nullopt;
}

// PRIMARYLANGID keeps the low ten bits, so regional variants share one text: 0x0C01 and 0x0401
// both give 0x01, Arabic. The Latin product names inside right-to-left text go through ltr(), or
// their words could be shown out of order.
Message missingRuntimeMessage(LANGID uiLanguage) {
  const std::wstring runtime = L"Microsoft Edge WebView2 Runtime";
  switch (PRIMARYLANGID(uiLanguage)) {
    case LANG_UIGHUR:
      return {L"\u064a\u0627\u0632\u06cb\u0649\u0644",
              L"\u064a\u0627\u0632\u06cb\u0649\u0644 \u0642\u0648\u0632\u063a\u0649\u0644\u0627\u0644\u0645\u0649\u062f\u0649: "
              L"\u0626\u06c7\u0646\u0649\u06ad \u0643\u06c6\u0632\u0646\u0649\u0643\u0649\u0646\u0649 "
              L"\u0643\u06c6\u0631\u0633\u0649\u062a\u0649\u0634 \u0626\u06c8\u0686\u06c8\u0646 \u0643\u06d0\u0631\u06d5\u0643\u0644\u0649\u0643 " +
                  ltr(runtime) +
                  L" \u0628\u06c7 \u0643\u0648\u0645\u067e\u064a\u06c7\u062a\u06d0\u0631\u063a\u0627 "
                  L"\u0642\u0627\u0686\u0649\u0644\u0627\u0646\u0645\u0649\u063a\u0627\u0646.\n\n"
                  // A paragraph that opens with a Latin run still reads right to left.
                  L"\u200F" + ltr(L"WebView2 Runtime") +
                  L" \u0646\u0649 " + ltr(L"Microsoft") +
                  L" \u062a\u0649\u0646 \u0642\u0627\u0686\u0649\u0644\u0627\u06ad\u060c "
                  L"\u0626\u0627\u0646\u062f\u0649\u0646 \u064a\u0627\u0632\u06cb\u0649\u0644\u0646\u0649 "
                  L"\u0642\u0627\u064a\u062a\u0627 \u0642\u0648\u0632\u063a\u0649\u062a\u0649\u06ad.",
              true};
    case LANG_ARABIC:
      return {L"\u064a\u0627\u0632\u06cb\u0649\u0644",
              L"\u062a\u0639\u0630\u0651\u0631 \u062a\u0634\u063a\u064a\u0644 \u064a\u0627\u0632\u06cb\u0649\u0644: "
              L"\u0644\u0627 \u064a\u0648\u062c\u062f \u0639\u0644\u0649 \u0647\u0630\u0627 \u0627\u0644\u062d\u0627\u0633\u0648\u0628 " +
                  ltr(runtime) +
                  L" \u0627\u0644\u0630\u064a \u064a\u062d\u062a\u0627\u062c\u0647 \u0627\u0644\u0628\u0631\u0646\u0627\u0645\u062c "
                  L"\u0644\u0639\u0631\u0636 \u0646\u0627\u0641\u0630\u062a\u0647.\n\n"
                  L"\u062b\u0628\u0651\u062a " + ltr(L"WebView2 Runtime") + L" \u0645\u0646 " + ltr(L"Microsoft") +
                  L"\u060c \u062b\u0645 \u0634\u063a\u0651\u0644 \u064a\u0627\u0632\u06cb\u0649\u0644 "
                  L"\u0645\u0646 \u062c\u062f\u064a\u062f.",
              true};
    // Left-to-right text, so the Latin names need no embedding marks.
    case LANG_TURKISH:
      return {L"Yazvil",
              L"Yazvil ba\u015flat\u0131lam\u0131yor: penceresini g\u00f6sterebilmesi i\u00e7in gereken " + runtime +
                  L" bu bilgisayarda y\u00fckl\u00fc de\u011fil.\n\n"
                  L"WebView2 Runtime'\u0131 Microsoft'tan y\u00fckleyin, ard\u0131ndan Yazvil'i yeniden ba\u015flat\u0131n.",
              false};
    // Also taken when the language is unknown, so a message is always returned.
    default:
      return {L"Yazvil",
              L"Yazvil cannot start: this computer does not have the " + runtime +
                  L", which Yazvil needs to show its window.\n\n"
                  L"Install the WebView2 Runtime from Microsoft, then start Yazvil again.",
              false};
  }
}

void showFatal(const Message& message) {
  const std::string line = "yazvil: " + narrow(message.text) + "\n";
  // Written and flushed before the box opens, because MessageBoxW blocks until it is dismissed and
  // the line would otherwise be held up with it.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  UINT flags = MB_OK | MB_ICONERROR | MB_SETFOREGROUND;
  // One flag sets the reading order, the other aligns the text to the right; the text needs both.
  if (message.rightToLeft) flags |= MB_RTLREADING | MB_RIGHT;
  MessageBoxW(nullptr, message.text.c_str(), message.title.c_str(), flags);
}

}  // namespace yazvil::win
