// The command line: what each argument list asks for, and the texts.
#include "yazvil/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "yazvil/app_info.h"

namespace yazvil {
namespace {

using Action = CommandLine::Action;

struct Case {
  std::vector<std::string> args;
  Action action;
  bool automation;
  std::string problem;
};

TEST(CommandLine, ReadsEachArgumentListFromTheLeft) {
  const std::vector<Case> cases = {
      {{"yazvil"}, Action::Run, false, ""},
      {{}, Action::Run, false, ""},
      {{"yazvil", "--automation"}, Action::Run, true, ""},
      {{"yazvil", "--help"}, Action::Help, false, ""},
      {{"yazvil", "-h"}, Action::Help, false, ""},
      {{"yazvil", "--version"}, Action::Version, false, ""},
      {{"yazvil", "--version", "--help"}, Action::Version, false, ""},
      {{"yazvil", "--help", "--bogus"}, Action::Help, false, ""},
      {{"yazvil", "--automation", "--version"}, Action::Version, true, ""},
      {{"yazvil", "--bogus", "--help"}, Action::Misuse, false, "unknown option '--bogus'"},
      {{"yazvil", "-v"}, Action::Misuse, false, "unknown option '-v'"},
      {{"yazvil", "--"}, Action::Misuse, false, "unknown option '--'"},
      {{"yazvil", "--version=2"}, Action::Misuse, false, "option '--version' takes no value"},
      {{"yazvil", "--automation=yes"}, Action::Misuse, false, "option '--automation' takes no value"},
      {{"yazvil", "notes.txt"}, Action::Misuse, false, "unexpected argument 'notes.txt'; the program opens no files"},
      {{"yazvil", "-"}, Action::Misuse, false, "unexpected argument '-'; the program opens no files"},
      {{"yazvil", ""}, Action::Misuse, false, "unexpected argument ''; the program opens no files"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    const auto line = parseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.automation, c.automation) << shown;
    EXPECT_EQ(line.problem, c.problem) << shown;
  }
}

TEST(CommandLine, TextsNameTheOptionsTheVersionAndTheWayToHelp) {
  const auto help = helpText();
  for (const char* option : {"--help", "-h,", "--version", "--automation", "com.inkvale.yazvil"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(help.starts_with("Usage: yazvil "));
  EXPECT_EQ(versionText(), "Yazvil " + std::string(app::kVersion) + "\n");

  const auto misuse = misuseText(parseCommandLine(std::vector<std::string>{"yazvil", "--bogus"}));
  EXPECT_EQ(misuse,
            "yazvil: unknown option '--bogus'\n"
            "Usage: yazvil [--help | --version]\n"
            "Try 'yazvil --help' for more information.\n");
}

}  // namespace
}  // namespace yazvil
