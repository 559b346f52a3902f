// Stands in for the setup program in the tests: writes the arguments the C
// runtime split from its command line, and its working folder, as one JSON
// object to the file YAZVIL_FAKE_SETUP_LOG names.
#include <windows.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "yazvil/win_text.h"

int wmain(int argc, wchar_t** argv) {
  nlohmann::json args = nlohmann::json::array();
  for (int i = 1; i < argc; ++i) args.push_back(yazvil::narrow(argv[i]));
  wchar_t folder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, folder);
  wchar_t log[MAX_PATH];
  if (GetEnvironmentVariableW(L"YAZVIL_FAKE_SETUP_LOG", log, MAX_PATH) == 0) return 2;
  FILE* out = _wfopen(log, L"wb");
  if (out == nullptr) return 3;
  const auto text = nlohmann::json{{"args", args}, {"folder", yazvil::narrow(folder)}}.dump() + "\n";
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  return 0;
}
