// The Windows layer's own rules: the hand-over message, the names of one
// copy's mutex and pipe, the runtime's version and the message's language.
#include <gtest/gtest.h>

#include "runtime_check.h"
#include "single_instance.h"

using yazvil::win::decodeHandOver;
using yazvil::win::encodeHandOver;

TEST(HandOver, ArgumentsRoundTrip) {
  // The lists hold what an encoding could lose: no arguments at all, backslashes and quotes that
  // JSON has to escape, and letters outside ASCII. The empty argument must come back as an element
  // of its own, or the one after it would move up a place.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"C:\\Program Files\\Yazvil\\yazvil.exe"}, {"y.exe", "two words", "say \"hi\"", "", "\u064a\u0627\u0632"}};
  for (const auto& args : cases) EXPECT_EQ(decodeHandOver(encodeHandOver(args)), args);
  EXPECT_EQ(encodeHandOver({"a"}), "[\"a\"]\n");
}

TEST(HandOver, AnythingButOneArrayOfStringsIsRefused) {
  // The newline is part of the format: ["a"] decodes with it and is refused without it, so a
  // message cut off before its end does not pass as complete. One wrong element refuses the whole
  // list, as null does after a valid "a".
  for (const char* message : {"", "[\"a\"]", "{\"a\":1}\n", "[1]\n", "[\"a\",null]\n", "[\"a\"\n", "raise\n"}) {
    EXPECT_EQ(decodeHandOver(message), std::nullopt) << message;
  }
}

TEST(InstanceName, OnePerProfileWhateverTheLetterCase) {
  const auto a = yazvil::win::instanceName("C:\\Users\\A\\AppData\\Local\\com.inkvale.yazvil");
  EXPECT_EQ(a, yazvil::win::instanceName("c:\\users\\a\\appdata\\local\\COM.INKVALE.YAZVIL"));
  // A "." step names the same folder, so it must not give a second name, or two starts for one
  // profile would miss each other.
  EXPECT_EQ(a, yazvil::win::instanceName("C:\\Users\\A\\AppData\\Local\\.\\com.inkvale.yazvil"));
  EXPECT_NE(a, yazvil::win::instanceName("C:\\Users\\B\\AppData\\Local\\com.inkvale.yazvil"));
  EXPECT_TRUE(a.starts_with(L"com.inkvale.yazvil-"));
  EXPECT_EQ(a.size(), std::wstring(L"com.inkvale.yazvil-").size() + 16);
  EXPECT_EQ(a.find(L'\\'), std::wstring::npos);  // a backslash would make it a path
}

TEST(RuntimeCheck, InstalledVersions) {
  for (const wchar_t* pv : {L"120.0.2210.91", L"1.0"}) EXPECT_TRUE(yazvil::win::isInstalledVersion(pv));
  for (const wchar_t* pv : {L"", L"0.0.0.0", L"abc", L"1.0 "}) EXPECT_FALSE(yazvil::win::isInstalledVersion(pv));
}

// This depends on the machine: it passes only where no runtime is found.
TEST(RuntimeCheck, NoRuntimeUnderThisPrefix) { EXPECT_EQ(yazvil::win::installedRuntimeVersion(), std::nullopt); }

TEST(RuntimeCheck, MessageInTheFourLanguagesElseEnglish) {
  using yazvil::win::missingRuntimeMessage;
  const struct {
    LANGID language;
    const wchar_t* begins;
    bool rightToLeft;
  } cases[] = {
      {MAKELANGID(LANG_UIGHUR, SUBLANG_UIGHUR_PRC), L"\u064a\u0627\u0632\u06cb\u0649\u0644 \u0642\u0648\u0632", true},
      {MAKELANGID(LANG_ARABIC, SUBLANG_ARABIC_EGYPT), L"\u062a\u0639\u0630\u0651\u0631", true},
      {MAKELANGID(LANG_TURKISH, SUBLANG_TURKISH_TURKEY), L"Yazvil ba\u015flat\u0131lam\u0131yor", false},
      {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), L"Yazvil cannot start", false},
      {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), L"Yazvil cannot start", false},
      {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), L"Yazvil cannot start", false},
  };
  // German and Chinese have no text of their own, so they must get the English one together with
  // its left-to-right flag.
  for (const auto& c : cases) {
    const auto message = missingRuntimeMessage(c.language);
    EXPECT_TRUE(message.text.starts_with(c.begins)) << c.language;
    EXPECT_EQ(message.rightToLeft, c.rightToLeft) << c.language;
    EXPECT_NE(message.text.find(L"WebView2 Runtime"), std::wstring::npos) << c.language;
  }
}
